// Every product's LV2 bundle in a host with no JUCE code: lilv alone, as offline renderers and
// small hosts use it. Such a host restores a preset and renders straight away, never waiting for
// anything the plug-in does later on threads of its own: the preset must have taken effect when
// the restore returns.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The bundles, given by the build as one string: folder paths joined by '|'.
std::vector<std::string> bundles()
{
    // The build's string is split at each '|': "/b/One.lv2|/b/Two.lv2" gives "/b/One.lv2/" and
    // "/b/Two.lv2/". Empty pieces are dropped, so a stray or trailing '|' adds no test. The slash
    // is appended because lilv takes a bundle's URI only with its trailing slash, and bundleName()
    // counts on it too.
    std::vector<std::string> found;
    std::stringstream list (PLAIN_LV2_BUNDLES);
    for (std::string path; std::getline (list, path, '|');)
        if (! path.empty())
            found.push_back (path + "/");
    return found;
}

// googletest accepts only letters, digits and underscores in a parameter's name, and each name
// once. "/b/My Delay-2.lv2/" loses its last slash, then its parent folders, then its extension,
// and ends as "MyDelay2". Two bundles that differ only in punctuation would therefore clash.
std::string bundleName (const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    auto folder = info.param.substr (0, info.param.size() - 1);
    folder = folder.substr (folder.find_last_of ('/') + 1);
    for (const char c : folder.substr (0, folder.find_last_of ('.')))
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}

// urid:map and urid:unmap over one table.
class Uris
{
public:
    // A URID is the string's index plus one, since LV2 keeps 0 for "no URID": the first URI mapped
    // gets 1, the second 2. Entries are not removed or reordered, so a URID keeps its meaning for
    // as long as the table lives.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }
    // 0 and numbers past the end of the table give null, as LV2 asks for an unknown URID.
    const char* unmap (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr; }

    // LV2 wants plain C function pointers, which lambdas without captures convert to; the object
    // comes back through the handle. The handle is this object's address, so a Uris must stay
    // where it was built.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Uris*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<Uris*> (h)->unmap (u); } };

private:
    std::vector<std::string> uris;
};

constexpr int blockSize = 512;
constexpr int sampleRate = 48000;
// 24 blocks of 512 samples are 12288 frames, or 256 ms at 48 kHz.
constexpr int blocksRendered = 24;

// Holds what all instances of one bundle share: the lilv world, the URI table and the feature list
// handed to the plug-in. Its members point at one another and each Instance keeps a reference to
// it, so it must not be copied or moved and must outlive its instances.
class PlainHost
{
public:
    explicit PlainHost (const std::string& bundle) : world (lilv_world_new())
    {
        // Only this bundle is loaded, not the system's plug-ins, so whatever the world lists comes
        // from it.
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);
        const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
        // Takes the first plug-in and stops. If the bundle gave none, the pointer stays null and
        // loaded() is false; the other methods need it set. The world owns the plug-in, so it is
        // not freed here.
        LILV_FOREACH (plugins, it, plugins)
        {
            plugin = lilv_plugins_get (plugins, it);
            break;
        }
        // The options carry addresses of members, not copies of their values. They are written
        // into the existing array, whose address optionsFeature already holds. The entry of zeros
        // ends the list for the plug-in.
        options = {
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, uris.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), uris.map (LV2_ATOM__Int), &maxBlock },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, uris.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), uris.map (LV2_ATOM__Int), &minBlock },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, uris.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), uris.map (LV2_ATOM__Int), &maxBlock },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, uris.map (LV2_PARAMETERS__sampleRate), sizeof (float), uris.map (LV2_ATOM__Float), &rate },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
    }

    ~PlainHost()
    {
        // The preset nodes belong to the world, so they go before it. Pointers returned by
        // presets() are dead from here on.
        for (auto* node : loadedPresets)
            lilv_node_free (node);
        lilv_world_free (world);
    }

    bool loaded() const { return plugin != nullptr; }

    // Each preset the bundle lists, with its label.
    std::vector<std::pair<const LilvNode*, std::string>> presets()
    {
        // The pointers returned stay owned by this object, through loadedPresets, so callers must
        // not free them.
        std::vector<std::pair<const LilvNode*, std::string>> found;
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, it, related)
        {
            // The node inside the collection dies with lilv_nodes_free below, hence the copy.
            auto* preset = lilv_node_duplicate (lilv_nodes_get (related, it));
            loadedPresets.push_back (preset);
            // A bundle's manifest usually only names a preset and points to the file that
            // describes it. Without loading that file, the label and the state that restore()
            // reads could be missing.
            lilv_world_load_resource (world, preset);
            LilvNode* name = lilv_world_get (world, preset, label, nullptr);
            // A preset without a label goes by its URI, so failures can still name it.
            found.emplace_back (preset, name != nullptr ? lilv_node_as_string (name) : lilv_node_as_uri (preset));
            lilv_node_free (name);
        }
        lilv_nodes_free (related);
        lilv_node_free (label);
        lilv_node_free (presetClass);
        return found;
    }

    // The default of each parameter the plug-in lists as writable, by its URID.
    std::map<LV2_URID, float> parameterDefaults()
    {
        // Keys come from the same URI table the plug-in maps with, so they can be compared
        // directly with the URIDs in its messages. A parameter without a numeric default is left
        // out, and a report about it then counts as not default.
        std::map<LV2_URID, float> defaults;
        LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
        LilvNode* defaultValue = lilv_new_uri (world, LV2_CORE__default);
        LilvNodes* properties = lilv_plugin_get_value (plugin, writable);
        LILV_FOREACH (nodes, it, properties)
        {
            const LilvNode* property = lilv_nodes_get (properties, it);
            if (LilvNode* value = lilv_world_get (world, property, defaultValue, nullptr))
            {
                if (lilv_node_is_float (value) || lilv_node_is_int (value))
                    defaults[uris.map (lilv_node_as_uri (property))] = lilv_node_as_float (value);
                lilv_node_free (value);
            }
        }
        lilv_nodes_free (properties);
        lilv_node_free (defaultValue);
        lilv_node_free (writable);
        return defaults;
    }

    // One instance, its ports connected to this object's buffers, running offline.
    class Instance
    {
    public:
        // On failure the instance stays null and the object is otherwise unused: check made()
        // before calling anything else.
        explicit Instance (PlainHost& h) : host (h)
        {
            instance = lilv_plugin_instantiate (host.plugin, sampleRate, host.features.data());
            if (instance == nullptr)
                return;
            LilvNode* audio = lilv_new_uri (host.world, LV2_CORE__AudioPort);
            LilvNode* control = lilv_new_uri (host.world, LV2_CORE__ControlPort);
            LilvNode* atom = lilv_new_uri (host.world, LV2_ATOM__AtomPort);
            LilvNode* input = lilv_new_uri (host.world, LV2_CORE__InputPort);
            LilvNode* designation = lilv_new_uri (host.world, LV2_CORE__designation);
            LilvNode* enabled = lilv_new_uri (host.world, LV2_CORE_PREFIX "enabled");
            LilvNode* freeWheeling = lilv_new_uri (host.world, LV2_CORE__freeWheeling);
            const auto ports = lilv_plugin_get_num_ports (host.plugin);
            // Sized once, before any port is connected: the plug-in keeps the address of its
            // element, and a vector that grew later would move them.
            controls.resize (ports, 0.0f);
            for (uint32_t i = 0; i < ports; ++i)
            {
                const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, i);
                const bool isInput = lilv_port_is_a (host.plugin, port, input);
                if (lilv_port_is_a (host.plugin, port, audio))
                {
                    auto& buffers = isInput ? inputs : outputs;
                    // Adding a buffer may move the vectors already there, but not the samples they
                    // own, so addresses connected earlier stay valid.
                    buffers.emplace_back (blockSize, 0.0f);
                    lilv_instance_connect_port (instance, i, buffers.back().data());
                }
                else if (lilv_port_is_a (host.plugin, port, control))
                {
                    LilvNode* defaultValue = nullptr;
                    lilv_port_get_range (host.plugin, port, &defaultValue, nullptr, nullptr);
                    // A port that states no default starts at 0.
                    controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                    lilv_node_free (defaultValue);
                    // Plugged in and rendering offline, as an export does.
                    if (LilvNodes* designations = lilv_port_get_value (host.plugin, port, designation))
                    {
                        // Overrides the default just read. Enabled at 1 means not bypassed, and
                        // free-wheeling at 1 tells the plug-in that it is not running in real
                        // time.
                        const LilvNode* what = lilv_nodes_get_first (designations);
                        if (lilv_node_equals (what, enabled) || lilv_node_equals (what, freeWheeling))
                            controls[i] = 1.0f;
                        lilv_nodes_free (designations);
                    }
                    lilv_instance_connect_port (instance, i, &controls[i]);
                }
                else if (lilv_port_is_a (host.plugin, port, atom))
                    lilv_instance_connect_port (instance, i, isInput ? (void*) atomIn.data() : (void*) atomOut.data());
            }
            for (auto* node : { audio, control, atom, input, designation, enabled, freeWheeling })
                lilv_node_free (node);
            // Ports are connected first and the instance is activated before any run. A restore
            // therefore meets an active instance that may not have run a block yet.
            lilv_instance_activate (instance);
        }

        ~Instance()
        {
            // An instance that could not be made has nothing to deactivate. Otherwise it is freed
            // here, while the buffers it points into still exist, since members are destroyed
            // after this body.
            if (instance == nullptr)
                return;
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        bool made() const { return instance != nullptr; }

        void restore (const LilvNode* preset)
        {
            // The world must already have the preset's data loaded, which presets() does.
            LilvState* state = lilv_state_new_from_world (host.world, &host.uris.mapFeature, preset);
            // Leaves only this method: the failure is recorded, but the calling test goes on.
            ASSERT_NE (state, nullptr);
            // No callback for port values is given, so values a preset holds for control ports are
            // not applied; what is tested is the plug-in's own state. The call runs on this
            // thread, between blocks.
            lilv_state_restore (state, instance, nullptr, nullptr, 0, host.features.data());
            lilv_state_free (state);
        }

        // What the plug-in saves now.
        std::unique_ptr<LilvState, void (*) (LilvState*)> save()
        {
            // The callback answers null for every port, which keeps port values out of the state,
            // so two saves differ only if the plug-in's own properties do. The result may be null,
            // and otherwise frees itself.
            return { lilv_state_new_from_instance (host.plugin, instance, &host.uris.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                   [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; },
                                                   nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.features.data()),
                     lilv_state_free };
        }

        // Renders a fixed stereo signal (a sine and noise), interleaving what comes out.
        std::vector<float> render()
        {
            // The input is the same on every call, so renders of different instances can be
            // compared with ==. The instance's own memory, such as tails, does carry over from an
            // earlier call. With two outputs the result holds 24 * 512 * 2 = 24576 values.
            std::vector<float> out;
            uint32_t seed = 12345;
            for (int block = 0; block < blocksRendered; ++block)
            {
                for (int s = 0; s < blockSize; ++s)
                {
                    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the
                    // same on every platform.
                    seed = seed * 1664525u + 1013904223u;
                    const float noise = ((float) (seed >> 9) / 8388608.0f - 1.0f) * 0.1f;
                    // Time is counted from the start of the render (block 2, sample 3 is 1027), so
                    // the sine runs on across block borders without a jump.
                    const float sine = 0.25f * std::sin (2.0f * 3.14159265f * 220.0f * (float) (block * blockSize + s) / sampleRate);
                    // The noise has opposite signs in the first channel and the rest, so a stereo
                    // effect gets a side signal as well as a middle. A plug-in without inputs
                    // skips this.
                    for (size_t c = 0; c < inputs.size(); ++c)
                        inputs[c][(size_t) s] = c == 0 ? sine + noise : sine - noise;
                }
                // An empty sequence: its size counts the body header alone, with no events after
                // it. Time unit 0 stands for frames.
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
                sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
                sequence->atom.type = host.uris.map (LV2_ATOM__Sequence);
                sequence->body.unit = 0;
                sequence->body.pad = 0;
                // Before each run the output must state its capacity as a chunk; the plug-in then
                // overwrites the header with what it wrote. Here that is 8192 * 8 - 8 = 65528
                // bytes. Left alone, the header would offer only the size of the last block's
                // messages.
                auto* chunk = reinterpret_cast<LV2_Atom*> (atomOut.data());
                chunk->size = (uint32_t) (atomOut.size() * sizeof (atomOut[0]) - sizeof (LV2_Atom));
                chunk->type = host.uris.map (LV2_ATOM__Chunk);
                lilv_instance_run (instance, blockSize);
                // Must come before the next block, which reuses the same output buffer.
                readReportedValues();
                for (int s = 0; s < blockSize; ++s)
                    for (const auto& output : outputs)
                        out.push_back (output[(size_t) s]);
            }
            return out;
        }

        // Whether the plug-in has reported parameter values (the way a host learns them), each
        // that parameter's default.
        bool reportedOnlyDefaults (const std::map<LV2_URID, float>& defaults) const
        {
            // The check for empty matters: all_of is true for no entries, and a plug-in that
            // reported nothing would pass as being at its defaults.
            return ! reported.empty() && std::all_of (reported.begin(), reported.end(), [&] (const auto& entry)
            {
                const auto found = defaults.find (entry.first);
                // The tolerance is absolute up to a magnitude of 1 and relative beyond: a default
                // of 0.5 allows 0.000001, one of 1000 allows 0.001. Defaults come from text, so
                // they may differ from the reported float in the last digits.
                return found != defaults.end()
                       && std::abs (entry.second - found->second) <= 1.0e-6f * std::max (1.0f, std::abs (found->second));
            });
        }

    private:
        // The patch:Set messages on the plug-in's output after a run: parameter values it reports.
        void readReportedValues()
        {
            auto& u = host.uris;
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
            // Still a chunk if the plug-in wrote no sequence in this run; there are then no events
            // to walk through.
            if (sequence->atom.type != u.map (LV2_ATOM__Sequence))
                return;
            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            {
                // Blank is the older type for the same layout, which some plug-ins still send.
                if (event->body.type != u.map (LV2_ATOM__Object) && event->body.type != u.map (LV2_ATOM__Blank))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype != u.map (LV2_PATCH__Set))
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                // The 0 ends the list of queries. A key the message lacks leaves its pointer null,
                // which is checked next along with the types, before the bodies are read.
                lv2_atom_object_get (object, u.map (LV2_PATCH__property), &property, u.map (LV2_PATCH__value), &value, 0);
                if (property != nullptr && property->type == u.map (LV2_ATOM__URID) && value != nullptr
                    && value->type == u.map (LV2_ATOM__Float))
                    reported[reinterpret_cast<const LV2_Atom_URID*> (property)->body] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            }
        }

        PlainHost& host;
        LilvInstance* instance = nullptr;
        // Gathered over all renders of this instance and not cleared between them.
        std::map<LV2_URID, float> reported;
        // The plug-in holds addresses into these buffers from construction on, so they must not be
        // resized afterwards.
        std::vector<std::vector<float>> inputs, outputs;
        std::vector<float> controls;
        // 64-bit words keep the atoms aligned.
        std::vector<uint64_t> atomIn = std::vector<uint64_t> (512), atomOut = std::vector<uint64_t> (8192);
    };

    // Order of declaration matters from here on: the features below take the addresses of the
    // table and the options, and the constructor's body needs all of them in place.
    LilvWorld* world;
    Uris uris;

private:
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> loadedPresets;
    // The plug-in is told to expect blocks of 1 to 512 samples; render() runs it with 512.
    int32_t maxBlock = blockSize, minBlock = 1;
    float rate = sampleRate;
    std::array<LV2_Options_Option, 5> options {};
    LV2_Feature mapFeature { LV2_URID__map, &uris.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &uris.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    // Has no data: its presence promises that the block length options above are kept.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // LV2 finds the end of the features by the null.
    std::array<const LV2_Feature*, 5> features { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
};

// Longer than anything the plug-in's own threads may still do after a restore: its message thread
// polls 50 times a second.
void aWhileLater()
{
    // At 50 polls a second, 300 ms covers about 15 of them.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
}

using Presets = std::vector<std::pair<const LilvNode*, std::string>>;

// The presets in groups of a few, so that one wait serves a group of instances.
std::vector<Presets> inGroups (const Presets& presets)
{
    // 30 presets make groups of 12, 12 and 6, so three waits instead of 30. Larger groups would
    // keep more instances alive at once.
    constexpr size_t groupSize = 12;
    std::vector<Presets> groups;
    for (size_t i = 0; i < presets.size(); i += groupSize)
        groups.emplace_back (presets.begin() + (std::ptrdiff_t) i, presets.begin() + (std::ptrdiff_t) std::min (presets.size(), i + groupSize));
    return groups;
}

using PlainLv2Host = ::testing::TestWithParam<std::string>;

// What the plug-in saves right after the restore is what it saves a while later: nothing of the
// preset was left for later.
TEST_P (PlainLv2Host, APresetRestoredHasTakenEffectWhenTheRestoreReturns)
{
    // Declared before the instances and saved states, so it is destroyed after them.
    PlainHost host (GetParam());
    ASSERT_TRUE (host.loaded());
    const auto presets = host.presets();
    // A bundle that lists no presets fails here; otherwise the loops would pass without having
    // checked anything.
    ASSERT_FALSE (presets.empty());
    int failed = 0;
    for (const auto& group : inGroups (presets))
    {
        std::vector<std::unique_ptr<PlainHost::Instance>> instances;
        std::vector<std::unique_ptr<LilvState, void (*) (LilvState*)>> rightAfter;
        for (const auto& [preset, name] : group)
        {
            instances.push_back (std::make_unique<PlainHost::Instance> (host));
            ASSERT_TRUE (instances.back()->made());
            instances.back()->restore (preset);
            // Saved before any block has run, so neither a run nor a wait can complete the restore
            // first.
            rightAfter.push_back (instances.back()->save());
            // The sound is discarded. The run gives the plug-in the chance to apply whatever it
            // left for its next block, which the later save would then show.
            instances.back()->render();
        }
        aWhileLater();
        // After three mismatches no more are compared, so a plug-in that fails throughout does not
        // flood the log.
        for (size_t i = 0; i < group.size() && failed < 3; ++i)
        {
            SCOPED_TRACE (group[i].second);
            const auto later = instances[i]->save();
            ASSERT_TRUE (rightAfter[i] != nullptr && later != nullptr);
            const bool same = lilv_state_equals (rightAfter[i].get(), later.get());
            EXPECT_TRUE (same) << "the state saved right after the restore is not the one saved " << blocksRendered
                               << " blocks and 300 ms later";
            failed += same ? 0 : 1;
        }
    }
}

// Rendered right after the restore, a preset that sounds unlike the default program once the host
// has waited sounds unlike it at once too. (Not compared sample for sample with the render that
// waited: some products draw a random seed per instance, some presets random modulation.)
TEST_P (PlainLv2Host, ARenderRightAfterTheRestoreIsNotTheDefaultProgram)
{
    PlainHost host (GetParam());
    ASSERT_TRUE (host.loaded());
    const auto defaults = host.parameterDefaults();
    ASSERT_FALSE (defaults.empty());
    PlainHost::Instance plain (host);
    ASSERT_TRUE (plain.made());
    // From an instance that had no restore, this is what a restore without effect would sound
    // like.
    const auto heardByDefault = plain.render();
    int failed = 0;
    for (const auto& group : inGroups (host.presets()))
    {
        std::vector<std::unique_ptr<PlainHost::Instance>> waiting;
        for (const auto& [preset, name] : group)
        {
            waiting.push_back (std::make_unique<PlainHost::Instance> (host));
            ASSERT_TRUE (waiting.back()->made());
            waiting.back()->restore (preset);
        }
        // These instances have not rendered yet, so their first render comes after the wait and
        // shows the preset in full effect.
        aWhileLater();
        for (size_t i = 0; i < group.size() && failed < 3; ++i)
        {
            SCOPED_TRACE (group[i].second);
            const auto waited = waiting[i]->render();
            // Such a preset sounds like the default even after the wait, so an immediate render
            // could not tell a late restore from a finished one.
            if (waited == heardByDefault)
                continue;
            // A fresh instance, because the one that waited has settled and rendered already.
            // Nothing may come between its restore and its render.
            PlainHost::Instance atOnce (host);
            atOnce.restore (group[i].first);
            bool heardTheDefault = atOnce.render() == heardByDefault;
            // A preset that sets every parameter to its default plays the default program's values:
            // it rendered unlike the default above only if a random modulation of the product's own
            // turned within the render (one of Sollweir's tides can), and then a second instance
            // of it renders unlike the first.
            if (heardTheDefault && waiting[i]->reportedOnlyDefaults (defaults))
            {
                PlainHost::Instance again (host);
                again.restore (group[i].first);
                // Repeats what the first instance went through, so only randomness can make the
                // two renders differ. If they are equal, the sound is repeatable, and an immediate
                // render equal to the default remains a failure.
                aWhileLater();
                heardTheDefault = again.render() == waited;
            }
            EXPECT_FALSE (heardTheDefault) << "rendered at once, the preset sounds exactly as the default program";
            failed += heardTheDefault ? 1 : 0;
        }
    }
}

// Both tests run once for each bundle; an empty list gives no tests.
INSTANTIATE_TEST_SUITE_P (Conformance, PlainLv2Host, ::testing::ValuesIn (bundles()), bundleName);
} // namespace
