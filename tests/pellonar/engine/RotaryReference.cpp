/*
 * Passes stereo audio through a driven amplifier, a horn and drum pair turning in front of two
 * microphones, and a reverberant tank, then mixes the result with the dry input. Rotary::process
 * hands each frame to processSample, which runs the amplifier, splits the result into delay lines,
 * reads them at lengths set by the rotor angles, and feeds the room from the sum of both
 * microphones. Settings move ramp targets and rotor speeds, which processing then approaches
 * sample by sample. Rotary::prepare must run before any processing, because it sizes the delay
 * lines and derives the rate-dependent coefficients.
 */
#include "RotaryReference.h"

#include <algorithm>
#include <cmath>

namespace rotaryref
{
// The filters and followers here run inside stages(), which process() calls four times per input
// sample, so their coefficients are derived for four times the host rate: 192000 Hz for a 48000 Hz
// stream.
void TubeAmp::prepare(double sampleRate)
{
    const double rate = 4.0 * sampleRate;
    interstage = Biquad::highPass(25.0, 0.6, rate);
    followerCoefficient = onePoleCoefficient(110.0, rate);
    attack = timeCoefficient(0.010, rate);
    release = timeCoefficient(0.150, rate);
    reset();
}

void TubeAmp::reset()
{
    upFirst.clear();
    upSecond.clear();
    downSecond.clear();
    downFirst.clear();
    interstage.clear();
    envelope = 0.0f;
    follower = 0.0f;
}

// Runs one oversampled value through two saturating stages with a high-pass between them. It
// updates the interstage filter, envelope and follower on each call, so values must arrive in time
// order.
float TubeAmp::stages(float u, float preGain, float postGain)
{
    // With the library tanh the bias term equals kPreBiasOut exactly, so silence stays silent.
    const float s = stageOneTanh(u * preGain + 0.08f) - stageOneTanh(0.08f);
    const float v = interstage.process(s);
    // Uses the envelope left by the previous value. An envelope of 0.5 gives a headroom of 0.85.
    // Dividing by headroom inside the tanh and multiplying outside leaves quiet signals at about
    // the same gain while lowering the ceiling for loud ones.
    const float headroom = 1.0f - 0.3f * envelope; // supply sag
    const float w = headroom * stageTwoTanh(v * postGain / headroom);
    const float magnitude = std::fabs(w);
    envelope += (magnitude > envelope ? attack : release) * (magnitude - envelope);
    follower += followerCoefficient * (w - follower);
    // Swaps the low-passed part of w for a softly limited copy of itself. While follower is small,
    // tanh(1.6f)/1.6 is close to f and the two terms cancel, so w passes almost unchanged; a large
    // follower is held to roughly 0.625.
    return w + stageTwoTanh(1.6f * follower) / 1.6f - follower;
}

// Turns one sample into two, then four, shapes those, and halves the count twice on the way back.
// upSecond and downSecond are each used twice per sample and keep state, so the earlier pair has
// to go through before the later one.
float TubeAmp::process(float x, float preGain, float postGain)
{
    float h0 = 0.0f, h1 = 0.0f;
    upFirst.up(x, h0, h1);
    float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f, q3 = 0.0f;
    upSecond.up(h0, q0, q1);
    upSecond.up(h1, q2, q3);

    q0 = stages(q0, preGain, postGain);
    q1 = stages(q1, preGain, postGain);
    q2 = stages(q2, preGain, postGain);
    q3 = stages(q3, preGain, postGain);

    const float d0 = downSecond.down(q0, q1);
    const float d1 = downSecond.down(q2, q3);
    return downFirst.down(d0, d1);
}

// Measures the static curve of both stages, without the interstage filter or the sag, on one sine
// cycle of 64 points at amplitudes 0.3 and 0.6. The result is the square root of the geometric
// mean of the two input-to-output power ratios: ratios of 0.25 and 1 average to 0.5 and give a
// gain of about 0.707.
float TubeAmp::makeUpGain(float preGain, float postGain)
{
    const auto powerRatio = [&](double amplitude) {
        double input = 0.0, output = 0.0;
        for (int j = 0; j < 64; ++j)
        {
            const double x = amplitude * std::sin(2.0 * kPi * (j + 0.5) / 64.0);
            const double y = std::tanh(std::tanh(x * preGain + 0.08) * postGain - double(kPreBiasOut) * postGain);
            input += x * x;
            output += y * y;
        }
        // The floor keeps the division finite when the output power is close to zero.
        return input / std::max(output, 1e-12);
    };
    return static_cast<float>(std::exp((0.5 * std::log(powerRatio(0.3)) + 0.5 * std::log(powerRatio(0.6))) / 2.0));
}

namespace
{
// Published figures at 29761 Hz.
constexpr std::array<int, 4> kDiffuserLengths{142, 107, 379, 277};
constexpr std::array<float, 4> kDiffuserGains{0.75f, 0.75f, 0.625f, 0.625f};
constexpr std::array<int, 2> kModulatedLengths{672, 908};
constexpr int kExcursion = 16;
// One row per tank half, in the order first delay, second all-pass, second delay. Each output tap
// below must stay shorter than the line it reads; the longest, 3627, lies within the 4453 of its
// line.
constexpr std::array<std::array<int, 3>, 2> kTankLengths{{{4453, 1800, 3720}, {4217, 2656, 3163}}};

// The modulated all-pass carries the published sign inversion of the first decay diffusion.
constexpr float kDecayDiffusion1 = -0.7f;
constexpr float kDecayDiffusion2 = 0.5f;

constexpr double kModulationHz = 0.7;
constexpr double kTwoPi = 2.0 * kPi;

// Doubles from 4 until the request fits, so 1112 gives 2048. The delay lines depend on a power of
// two because they wrap their index with a mask of size minus one.
int powerOfTwoAtLeast(int minimum)
{
    int length = 4;
    while (length < minimum)
        length *= 2;
    return length;
}
} // namespace

// Each entry names a tank half, a line in it, an offset at the published rate and a sign. The left
// output takes four taps from half 1 and three from half 0; the right table swaps the halves, so
// the two outputs draw on different parts of the tank.
const std::array<Room::Tap, Room::kTapsPerSide> Room::kLeftTaps{{
    {1, firstDelay, 266, 1.0f},
    {1, firstDelay, 2974, 1.0f},
    {1, secondAllPass, 1913, -1.0f},
    {1, secondDelay, 1996, 1.0f},
    {0, firstDelay, 1990, -1.0f},
    {0, secondAllPass, 187, -1.0f},
    {0, secondDelay, 1066, -1.0f},
}};

const std::array<Room::Tap, Room::kTapsPerSide> Room::kRightTaps{{
    {0, firstDelay, 353, 1.0f},
    {0, firstDelay, 3627, 1.0f},
    {0, secondAllPass, 1228, -1.0f},
    {0, secondDelay, 2673, 1.0f},
    {1, firstDelay, 2111, -1.0f},
    {1, secondAllPass, 335, -1.0f},
    {1, secondDelay, 121, -1.0f},
}};

// The two extra slots cover reads just past the nominal delay: the second point in delayedLinear
// and the predelay's read at one more than its length.
void Room::Line::allocate(int longestDelay)
{
    buffer.assign(static_cast<std::size_t>(powerOfTwoAtLeast(longestDelay + 2)), 0.0f);
    mask = static_cast<int>(buffer.size()) - 1;
    write = 0;
}

void Room::Line::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

// Expects a non-negative delay, for which the cast rounds down. A delay of 100.25 yields three
// quarters of tap 100 and one quarter of tap 101.
float Room::Line::delayedLinear(float delay) const
{
    const int whole = static_cast<int>(delay);
    const float fraction = delay - static_cast<float>(whole);
    const float a = delayed(whole);
    const float b = delayed(whole + 1);
    return a + (b - a) * fraction;
}

// Converts a published length to the current rate, rounded to the nearest sample: 142 becomes 229
// at 48000 Hz. It reads rate, so prepare() has to store that first. Callers that need a usable
// delay raise the result to at least 1.
int Room::scaled(int published) const
{
    return static_cast<int>(std::lround(published * rate / kPublishedRate));
}

void Room::prepare(double sampleRate)
{
    rate = sampleRate;

    inputHighPass = Biquad::highPass(150.0, 0.7, rate);
    predelaySamples = std::max(1, static_cast<int>(std::lround(0.008 * rate)));
    predelay.allocate(predelaySamples);
    bandwidthCoefficient = onePoleCoefficient(6500.0, rate);

    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        diffuserDelays[k] = std::max(1, scaled(kDiffuserLengths[k]));
        diffusers[k].allocate(diffuserDelays[k]);
    }

    // Must be set before the loop below, which adds it to the modulated line's size so that the
    // longest swing still fits.
    excursion = static_cast<float>(scaled(kExcursion));
    for (std::size_t h = 0; h < halves.size(); ++h)
    {
        Half& half = halves[h];
        half.modulatedDelay = std::max(1, scaled(kModulatedLengths[h]));
        half.modulated.allocate(half.modulatedDelay + static_cast<int>(excursion) + 2);
        for (std::size_t i = 0; i < half.lines.size(); ++i)
        {
            half.lengths[i] = std::max(1, scaled(kTankLengths[h][i]));
            half.lines[i].allocate(half.lengths[i]);
        }
    }
    dampingCoefficient = onePoleCoefficient(4500.0, rate);

    for (std::size_t t = 0; t < kLeftTaps.size(); ++t)
    {
        leftOffsets[t] = std::max(1, scaled(kLeftTaps[t].published));
        rightOffsets[t] = std::max(1, scaled(kRightTaps[t].published));
    }

    modulationStep = kTwoPi * kModulationHz / rate;
    decayCoefficient = timeCoefficient(0.05, rate);
    for (Biquad& highPass : outputHighPass)
        highPass = Biquad::highPass(120.0, 0.7, rate);

    reset();
}

void Room::reset()
{
    inputHighPass.clear();
    predelay.clear();
    bandwidthState = 0.0f;
    for (Line& line : diffusers)
        line.clear();
    for (Half& half : halves)
    {
        half.modulated.clear();
        for (Line& line : half.lines)
            line.clear();
        half.damping = 0.0f;
    }
    for (Biquad& highPass : outputHighPass)
        highPass.clear();
    modulationPhase = 0.0;
    // Starts directly at the target, so the decay does not glide after a reset.
    decay = decayTarget;
}

float Room::readTaps(const std::array<Tap, kTapsPerSide>& taps, const std::array<int, kTapsPerSide>& offsets) const
{
    float sum = 0.0f;
    for (std::size_t t = 0; t < taps.size(); ++t)
        sum += taps[t].sign * halves[static_cast<std::size_t>(taps[t].half)].lines[taps[t].line].delayed(offsets[t]);
    return sum;
}

// Feeds x through the modulated all-pass, first delay, damping low-pass, decay gain and second
// all-pass, then stores it in the second delay. That stored value is how the half reaches the
// other one; process() ignores the return value.
float Room::runHalf(Half& half, float x, float modulation)
{
    // With modulation between -1 and 1 the delay swings around its centre. At 48000 Hz the first
    // half moves between 1058 and 1110 samples around 1084.
    const float delay = static_cast<float>(half.modulatedDelay) + excursion * modulation;
    x = allPass(half.modulated, x, half.modulated.delayedLinear(delay), kDecayDiffusion1);

    Line& first = half.lines[firstDelay];
    // Read before the push, so the delay is exactly the stored length; reading afterwards would
    // shorten it by one sample.
    const float delayedFirst = first.delayed(half.lengths[firstDelay]);
    first.push(x);

    half.damping += dampingCoefficient * (delayedFirst - half.damping);
    x = half.damping * decay;

    Line& allPassLine = half.lines[secondAllPass];
    x = allPass(allPassLine, x, allPassLine.delayed(half.lengths[secondAllPass]), kDecayDiffusion2);

    half.lines[secondDelay].push(x);
    return x;
}

void Room::process(float input, float& left, float& right)
{
    // Taps read what the lines held before this sample: tap k is the value written k samples ago.
    const float wetLeft = readTaps(kLeftTaps, leftOffsets);
    const float wetRight = readTaps(kRightTaps, rightOffsets);

    // Figure-eight: each half takes the other half's last delay output.
    const float fromFirst = halves[0].lines[secondDelay].delayed(halves[0].lengths[secondDelay]);
    const float fromSecond = halves[1].lines[secondDelay].delayed(halves[1].lengths[secondDelay]);

    float x = inputHighPass.process(input);
    predelay.push(x);
    // The current sample has already been pushed and sits at tap 1, so the extra one gives a true
    // delay of predelaySamples.
    x = predelay.delayed(predelaySamples + 1);
    bandwidthState += bandwidthCoefficient * (x - bandwidthState);
    x = bandwidthState;
    for (std::size_t k = 0; k < diffusers.size(); ++k)
        x = allPass(diffusers[k], x, diffusers[k].delayed(diffuserDelays[k]), kDiffuserGains[k]);

    decay += decayCoefficient * (decayTarget - decay);

    const float sine = static_cast<float>(std::sin(modulationPhase));
    const float cosine = static_cast<float>(std::cos(modulationPhase));
    modulationPhase += modulationStep;
    if (modulationPhase >= kTwoPi)
        modulationPhase -= kTwoPi;

    // Decay is applied here and again inside runHalf, so a full trip through both halves scales by
    // its fourth power: 0.42 leaves about 0.031. Sine and cosine keep the two modulated delays a
    // quarter cycle apart.
    runHalf(halves[0], x + decay * fromSecond, sine);
    runHalf(halves[1], x + decay * fromFirst, cosine);

    left = outputHighPass[0].process(wetLeft);
    right = outputHighPass[1].process(wetRight);
}

namespace
{
constexpr float kSpeedOfSound = 343.0f;
constexpr float kHornRadius = 0.15f;  // mouth distance from the axis, metres
constexpr float kDrumRadius = 0.23f;  // drum radiating point from the axis
constexpr float kNearestPath = 4.0f;  // samples of the nearest possible path
constexpr float kSecondMouth = 0.7f;  // level of the horn's rear mouth
constexpr float kSilentSend = 0.00001f;

// Maps a control of 0 to 1 onto 0 to 80 degrees. The exponent below one widens the lower part of
// the range, so 0.5 already gives about 48 degrees.
float micAngleRadians(float control)
{
    return static_cast<float>(std::pow(std::clamp(control, 0.0f, 1.0f), 0.737f) * 80.0 * kPi / 180.0);
}

// Metres from the axis; a negative centimetre value would put the microphone inside the cabinet.
float micDistance(float cm)
{
    // The result spans 0.3 to 10.3 metres. The 0.3 minimum exceeds both source radii, which keeps
    // the nearest-path lengths in hornMouth and drumMic positive.
    return 0.01f * std::clamp(cm, 0.0f, 1000.0f) + 0.3f;
}
} // namespace

void Rotary::Line::allocate(int length)
{
    buffer.assign(static_cast<std::size_t>(powerOfTwoAtLeast(length)), 0.0f);
    mask = static_cast<int>(buffer.size()) - 1;
    write = 0;
}

void Rotary::Line::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

float Rotary::Line::read(float delay) const
{
    return readCatmullRom(buffer.data(), mask, write, delay);
}

// A choice of 0 or less selects the slow speed, 1 stops the rotor and anything higher selects the
// fast speed. Direction supplies the sign, so a negative target means turning the other way.
double Rotary::Rotor::target() const
{
    const double rpm = choice <= 0 ? slowRpm : (choice == 1 ? 0.0 : fastRpm);
    return rpm * direction;
}

// Derives the targets first and settles the ramps last, so that settling acts on finished values.
// The delay lines are not sized here.
Rotary::Rotary()
{
    deriveTargets();
    deriveDrive(0.0f);
    settleRamps();
    horn.angle = 0.3 * kPi;
    drum.angle = 0.7 * kPi;
}

void Rotary::prepare(double rate)
{
    sampleRate = rate;
    samplesPerMetre = static_cast<float>(rate / kSpeedOfSound);
    // Converts revolutions per minute to radians per sample. At 48000 Hz a rotor at 400 rpm
    // completes a turn in 7200 samples.
    radiansPerRpm = kTwoPi / (60.0 * rate);

    const float slow = timeCoefficient(0.15, rate);
    for (Ramp* ramp : {&hornMicDistance, &hornMicAngle, &drumMicDistance, &drumMicAngle})
        ramp->coefficient = slow;
    const float fast = timeCoefficient(0.03, rate);
    for (Ramp* ramp : {&hornLevelRamp, &drumLevelRamp, &amountRamp, &outputGainRamp, &roomSendRamp, &preGainRamp,
                       &postGainRamp, &makeUpRamp})
        ramp->coefficient = fast;

    preEmphasis = FirstOrder::emphasis(600.0, rate);
    deEmphasis = FirstOrder::deEmphasis(600.0, rate);
    preamp.prepare(rate);
    dcCoefficient = onePoleCoefficient(18.0, rate);

    voicing = {Biquad::highPass(71.0, 1.6, rate),       Biquad::peak(220.0, 7.6, 1.57, rate),
               Biquad::peak(368.0, -4.6, 1.4, rate),    Biquad::peak(722.0, 8.4, 0.93, rate),
               Biquad::peak(1738.0, 7.2, 2.5, rate),    Biquad::peak(8014.0, -7.4, 2.5, rate),
               Biquad::lowPass(16000.0, 1.2, rate)};
    // The two cascaded 800 Hz high-passes with Q 0.7071 make a fourth-order slope that is 6 dB
    // down at the crossover. The first two drum sections are the matching low-passes, so a change
    // to one frequency has to be made in both sets.
    hornSections = {Biquad::highPass(800.0, 0.7071, rate), Biquad::highPass(800.0, 0.7071, rate),
                    Biquad::peak(2200.0, 3.0, 0.9, rate),  Biquad::lowPass(6500.0, 0.7, rate),
                    Biquad::peak(260.0, 9.0, 1.1, rate),   Biquad::peak(4500.0, 2.0, 0.7, rate),
                    Biquad::peak(800.0, 5.5, 1.0, rate),   Biquad::peak(1300.0, -1.5, 1.0, rate)};
    drumSections = {Biquad::lowPass(800.0, 0.7071, rate), Biquad::lowPass(800.0, 0.7071, rate),
                    Biquad::peak(90.0, 2.5, 1.0, rate), Biquad::highPass(45.0, 0.7, rate),
                    Biquad::peak(820.0, -10.0, 0.8, rate)};
    // Splits the drum signal at 120 Hz. The upper part is read with a moving delay and so gets
    // pitch modulation; the lower part is read at a fixed delay and varies in level alone.
    drumSpinSplit = {Biquad::highPass(120.0, 0.7071, rate), Biquad::highPass(120.0, 0.7071, rate)};
    drumBassSplit = {Biquad::lowPass(120.0, 0.7071, rate), Biquad::lowPass(120.0, 0.7071, rate)};
    reflectionCoefficient = onePoleCoefficient(3500.0, rate);
    meanSquareCoefficient = onePoleCoefficient(20.0, rate);

    // All three lines share one length, and pathDelay relies on this by taking its limit from
    // hornLine for the drum as well. At 48000 Hz the request is 592 and the allocated size is
    // 1024.
    const int lineLength = std::max(64, static_cast<int>(std::ceil(0.012 * rate)) + 16);
    hornLine.allocate(lineLength);
    drumLine.allocate(lineLength);
    bassLine.allocate(lineLength);
    // This is what pathDelay would return for a source on the drum's axis: a path of d set against
    // a nearest path of d minus the radius.
    bassDelay = kDrumRadius * samplesPerMetre + kNearestPath;

    // Fills kSteps + 1 entries as u goes from 0 to 1. Horn gain climbs from 0.6 to 1 and its tone
    // cutoff from 11000 to 27500 Hz, capped at 0.45 of the rate, which is 21600 Hz at 48000. The
    // final entries use literals, so the last gains are exactly 1.
    for (int i = 0; i <= DirectivityTable::kSteps; ++i)
    {
        const std::size_t index = static_cast<std::size_t>(i);
        const double u = static_cast<double>(i) / DirectivityTable::kSteps;
        const double shaped = std::pow(u, 1.3);
        const double toneHz = i < DirectivityTable::kSteps ? 11000.0 * std::pow(2.5, shaped) : 27500.0;
        hornGain.entries[index] = i < DirectivityTable::kSteps ? static_cast<float>(0.6 + 0.4 * shaped) : 1.0f;
        hornTone.entries[index] = static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(0.45 * rate, toneHz) / rate));
        drumGain.entries[index] = i < DirectivityTable::kSteps ? static_cast<float>(0.4 + 0.6 * u) : 1.0f;
        drumBassGain.entries[index] = drumGain.entries[index];
    }

    room.prepare(rate);
    // Spin coefficients depend on the sample rate, so they are derived again from the stored
    // settings. The reset comes last because it starts from the finished coefficients and targets.
    deriveSpin();
    reset();
}

// Each coefficient closes about 95 percent of the speed gap in the given time, since exp(-3) is
// roughly 0.05. Times below 0.02 s are raised to that. The horn takes 1.25 times its ramp to slow
// down, the drum 0.4 times.
void Rotary::deriveSpin()
{
    const auto coefficient = [this](float seconds) {
        return 1.0 - std::exp(-3.0 / (std::max(static_cast<double>(seconds), 0.02) * sampleRate));
    };
    horn.spinUp = coefficient(record.hornRamp);
    horn.spinDown = coefficient(1.25f * record.hornRamp);
    drum.spinUp = coefficient(record.drumRamp);
    drum.spinDown = coefficient(0.4f * record.drumRamp);
}

// Drive adds up to 14 dB before the first stage and 4 dB before the second. At 0.5 that is about
// 5.7 dB and 2 dB, or gains near 1.92 and 1.26. The make-up gain is computed from both new
// targets, so it has to come after them.
void Rotary::deriveDrive(float drive)
{
    const float d = std::clamp(drive, 0.0f, 1.0f);
    preGainRamp.target = static_cast<float>(std::pow(10.0, 14.0 * std::pow(d, 1.3) / 20.0));
    postGainRamp.target = static_cast<float>(std::pow(10.0, 4.0 * d / 20.0));
    makeUpRamp.target = TubeAmp::makeUpGain(preGainRamp.target, postGainRamp.target);
}

// Writes targets without touching current ramp values, so changes glide in during processing. The
// three drive ramps are left to deriveDrive.
void Rotary::deriveTargets()
{
    horn.slowRpm = record.hornSlowRpm;
    horn.fastRpm = record.hornFastRpm;
    horn.direction = record.hornDirection;
    horn.choice = record.speed;
    drum.slowRpm = record.drumSlowRpm;
    drum.fastRpm = record.drumFastRpm;
    drum.direction = record.drumDirection;
    drum.choice = record.speed;

    hornMicDistance.target = micDistance(record.hornMicCm);
    hornMicAngle.target = micAngleRadians(record.hornMicAngle);
    drumMicDistance.target = micDistance(record.drumMicCm);
    drumMicAngle.target = micAngleRadians(record.drumMicAngle);

    // Balance lowers one side and leaves the other at full level: 0.25 gives horn 0.75 and drum 1,
    // while -0.25 gives the reverse. Muting sets the target to 0, so it fades over the ramp.
    const float balance = std::clamp(record.balance, -1.0f, 1.0f);
    hornLevelRamp.target = record.hornMute ? 0.0f : std::min(1.0f, 1.0f - balance);
    drumLevelRamp.target = record.drumMute ? 0.0f : std::min(1.0f, 1.0f + balance);

    const float roomAmount = std::clamp(record.room, 0.0f, 1.0f);
    amountRamp.target = std::clamp(record.amount, 0.0f, 1.0f);
    outputGainRamp.target = std::pow(10.0f, record.outputDb / 20.0f);
    roomSendRamp.target = 0.7f * roomAmount;
    room.setDecay(0.22f + 0.2f * roomAmount);
}

// Covers all twelve ramps. A new one must be added here, be given a coefficient in prepare() and
// be stepped in processSample().
void Rotary::settleRamps()
{
    for (Ramp* ramp : {&hornMicDistance, &hornMicAngle, &drumMicDistance, &drumMicAngle, &hornLevelRamp,
                       &drumLevelRamp, &amountRamp, &outputGainRamp, &roomSendRamp, &preGainRamp, &postGainRamp,
                       &makeUpRamp})
        ramp->settle();
}

// Clears no audio state, so sound already in the lines continues while the new values take hold.
void Rotary::setSettings(const Settings& settings)
{
    record = settings;
    deriveSpin();
    // The drive gains cost a make-up measurement, so they follow only a changed drive. A NaN drive
    // counts as 0; the NaN start value makes the first call always derive them.
    const float drive = std::isnan(settings.drive) ? 0.0f : settings.drive;
    if (!(drive == lastDrive))
    {
        lastDrive = drive;
        deriveDrive(drive);
    }
    deriveTargets();
}

// Empties the audio state but keeps the settings. The rotors return to their starting angles and
// jump to their target speeds without a run-up.
void Rotary::reset()
{
    ringLeft.fill(0.0f);
    ringRight.fill(0.0f);
    ringIndex = 0;
    preEmphasis.clear();
    deEmphasis.clear();
    preamp.reset();
    dcState = 0.0f;
    for (Biquad& section : voicing)
        section.clear();
    for (Biquad& section : hornSections)
        section.clear();
    for (Biquad& section : drumSections)
        section.clear();
    for (Biquad& section : drumSpinSplit)
        section.clear();
    for (Biquad& section : drumBassSplit)
        section.clear();
    meanSquare = 0.0f;
    hornLine.clear();
    drumLine.clear();
    bassLine.clear();
    mouthTone = {};
    reflectionState = {};
    room.reset();
    roomHold = 0;

    horn.angle = 0.3 * kPi;
    drum.angle = 0.7 * kPi;
    horn.speed = horn.target();
    drum.speed = drum.target();
    settleRamps();
}

void Rotary::spin(Rotor& rotor) const
{
    const double target = rotor.target();
    // A target of opposite sign counts as slowing. Going from 400 to -400 rpm uses spinDown until
    // the speed crosses zero, then spinUp for the rest.
    const bool slowing = target * rotor.speed < 0.0 || std::fabs(target) <= std::fabs(rotor.speed);
    rotor.speed += (target - rotor.speed) * (slowing ? rotor.spinDown : rotor.spinUp);
    rotor.angle += rotor.speed * radiansPerRpm;
    if (rotor.angle >= kTwoPi || rotor.angle < 0.0)
    {
        // fmod also handles a step of more than one turn, but it keeps the sign of its input, so a
        // negative remainder needs a full turn added to land in range.
        rotor.angle = std::fmod(rotor.angle, kTwoPi);
        if (rotor.angle < 0.0)
            rotor.angle += kTwoPi;
    }
}

// Measures a path against the shortest one possible, so moving a microphone away does not add its
// whole travel time. At 48000 Hz a path 0.3 m longer than the nearest reads at about 46 samples.
// The clamp leaves room for the neighbouring samples the interpolation needs.
float Rotary::pathDelay(float length, float nearestLength) const
{
    const float delay = (length - nearestLength) * samplesPerMetre + kNearestPath;
    return std::clamp(delay, 1.0f, static_cast<float>(hornLine.mask + 1) - 4.0f);
}

// Computes one horn mouth as heard by one microphone. It advances the tone filter kept for that
// pair, so each pair must be called exactly once per sample.
void Rotary::hornMouth(int mic, int mouth, float micX, float micY, float d, float dirX, float dirY, float& direct,
                       float& reflections)
{
    const float nearest = d - kHornRadius;
    const float mouthX = kHornRadius * dirX;
    const float mouthY = kHornRadius * dirY;

    {
        const float vx = micX - mouthX;
        const float vy = micY - mouthY;
        const float length = std::max(std::sqrt(vx * vx + vy * vy), 1e-4f);
        // The cosine between the mouth's direction and the line to the microphone: 1 when facing
        // it, -1 when facing away. It indexes the gain and tone tables.
        const float c = (dirX * vx + dirY * vy) / length;
        float& tone = mouthTone[static_cast<std::size_t>(mic)][static_cast<std::size_t>(mouth)];
        tone += hornTone.at(c) * (hornLine.read(pathDelay(length, nearest)) - tone);
        direct = tone * hornGain.at(c) * d / length;
    }

    // Image mouths behind the walls 0.5 m to either side and 0.45 m behind the axis.
    struct Image
    {
        float x, y, dirX, dirY, weight;
    };
    // A side wall at x = -0.5 mirrors x to -1 - x, so a mouth at 0.15 has its image at -1.15, with
    // the x direction reversed. The rear wall does the same to y.
    const Image images[3] = {{-1.0f - mouthX, mouthY, -dirX, dirY, 0.6f},
                             {1.0f - mouthX, mouthY, -dirX, dirY, 0.6f},
                             {mouthX, -0.9f - mouthY, dirX, -dirY, 0.5f}};
    reflections = 0.0f;
    for (const Image& image : images)
    {
        const float vx = micX - image.x;
        const float vy = micY - image.y;
        const float length = std::max(std::sqrt(vx * vx + vy * vy), 1e-4f);
        const float c = (image.dirX * vx + image.dirY * vy) / length;
        // The level ratio is capped at 1, so an image closer than the axis distance is not
        // boosted.
        reflections += hornLine.read(pathDelay(length, nearest)) * std::min(1.0f, d / length) * hornGain.at(c) * image.weight;
    }
}

// Adds the moving direct sound, one wall reflection and the bass at its fixed delay. It holds no
// state of its own. The direct part uses the square root of the distance ratio, which makes its
// level swing gentler than the horn's.
float Rotary::drumMic(float micX, float micY, float d, float sinPhi, float cosPhi) const
{
    const float nearest = d - kDrumRadius;
    const float sourceX = kDrumRadius * sinPhi;
    const float sourceY = kDrumRadius * cosPhi;

    const float vx = micX - sourceX;
    const float vy = micY - sourceY;
    const float length = std::max(std::sqrt(vx * vx + vy * vy), 1e-4f);
    const float c = (sinPhi * vx + cosPhi * vy) / length;
    const float direct = drumLine.read(pathDelay(length, nearest)) * std::sqrt(d / length) * drumGain.at(c);

    // The source mirrored across the wall 0.25 m behind the axis.
    const float mirrorY = -0.5f - sourceY;
    const float mx = micX - sourceX;
    const float my = micY - mirrorY;
    const float mirrorLength = std::max(std::sqrt(mx * mx + my * my), 1e-4f);
    const float mirrorC = (sinPhi * mx - cosPhi * my) / mirrorLength;
    const float reflection = drumLine.read(pathDelay(mirrorLength, nearest)) * (d / mirrorLength) * 0.25f * drumGain.at(mirrorC);

    // The bass gain depends on the drum angle alone, so both microphones receive the same bass.
    const float bass = bassLine.read(bassDelay) * drumBassGain.at(cosPhi);
    return direct + reflection + bass;
}

void Rotary::processSample(float left, float right, float& outLeft, float& outRight)
{
    ringLeft[static_cast<std::size_t>(ringIndex)] = left;
    ringRight[static_cast<std::size_t>(ringIndex)] = right;
    // Takes the dry signal four samples late. The mask wraps negative indices: with ringIndex at 2
    // the read lands on slot 62.
    const float dryLeft = ringLeft[static_cast<std::size_t>((ringIndex - 4) & 63)];
    const float dryRight = ringRight[static_cast<std::size_t>((ringIndex - 4) & 63)];
    ringIndex = (ringIndex + 1) & 63;

    hornMicDistance.step();
    hornMicAngle.step();
    drumMicDistance.step();
    drumMicAngle.step();
    hornLevelRamp.step();
    drumLevelRamp.step();
    amountRamp.step();
    outputGainRamp.step();
    roomSendRamp.step();
    preGainRamp.step();
    postGainRamp.step();
    makeUpRamp.step();

    // Preamp and amplifier.
    float y = preamp.process(preEmphasis.process(0.5f * (left + right)), preGainRamp.current, postGainRamp.current);
    y *= makeUpRamp.current;
    // Tracks the slow average of the amplifier output and subtracts it, because the biased first
    // stage can shift the signal off centre.
    dcState += dcCoefficient * (y - dcState);
    y = deEmphasis.process(y - dcState);
    for (Biquad& section : voicing)
        y = section.process(y);
    y *= 0.708f;

    // Crossover into horn and drum.
    float z = y;
    for (Biquad& section : hornSections)
        z = section.process(z);
    meanSquare += meanSquareCoefficient * (z * z - meanSquare);
    // Squaring adds a component at twice the frequency plus an offset, and subtracting the running
    // mean square removes the offset. A unit sine settles at a mean of 0.5 and leaves a second
    // harmonic of about 0.075.
    hornLine.push(z + 0.15f * (z * z - meanSquare));

    float low = y;
    for (Biquad& section : drumSections)
        low = section.process(low);
    float spinning = low;
    for (Biquad& section : drumSpinSplit)
        spinning = section.process(spinning);
    float bass = low;
    for (Biquad& section : drumBassSplit)
        bass = section.process(bass);
    drumLine.push(spinning);
    bassLine.push(bass);

    // Each rotor advances once per sample, ahead of the microphone loop, so both microphones see
    // the same angles.
    spin(horn);
    spin(drum);

    const float sinTheta = rotorSine(horn.angle);
    const float cosTheta = rotorCosine(horn.angle);
    const float sinPhi = rotorSine(drum.angle);
    const float cosPhi = rotorCosine(drum.angle);

    const float hornD = hornMicDistance.current;
    const float hornX = hornD * std::sin(hornMicAngle.current);
    const float hornY = hornD * std::cos(hornMicAngle.current);
    const float drumD = drumMicDistance.current;
    const float drumX = drumD * std::sin(drumMicAngle.current);
    const float drumY = drumD * std::cos(drumMicAngle.current);

    std::array<float, 2> mic{};
    for (int m = 0; m < 2; ++m)
    {
        const float side = m == 0 ? -1.0f : 1.0f; // microphone 0 on the left
        float direct0 = 0.0f, reflections0 = 0.0f, direct1 = 0.0f, reflections1 = 0.0f;
        hornMouth(m, 0, side * hornX, hornY, hornD, sinTheta, cosTheta, direct0, reflections0);
        // The second mouth points the opposite way, hence the negated direction.
        hornMouth(m, 1, side * hornX, hornY, hornD, -sinTheta, -cosTheta, direct1, reflections1);
        float& reflected = reflectionState[static_cast<std::size_t>(m)];
        reflected += reflectionCoefficient * (reflections0 + kSecondMouth * reflections1 - reflected);
        const float hornSignal = direct0 + kSecondMouth * direct1 + reflected;
        const float drumSignal = drumMic(side * drumX, drumY, drumD, sinPhi, cosPhi);
        mic[static_cast<std::size_t>(m)] = 1.1f * hornLevelRamp.current * hornSignal + 1.25f * drumLevelRamp.current * drumSignal;
    }

    // The room runs while it is fed and for two seconds after, so its tail rings out.
    const float send = roomSendRamp.current;
    bool roomRuns = false;
    if (send > kSilentSend)
    {
        roomHold = static_cast<int>(2.0 * sampleRate);
        roomRuns = true;
    }
    else if (roomHold > 0)
    {
        --roomHold;
        roomRuns = true;
    }
    if (roomRuns)
    {
        float roomLeft = 0.0f, roomRight = 0.0f;
        room.process(0.5f * (mic[0] + mic[1]), roomLeft, roomRight);
        // The direct level falls as the send rises. At the largest send, 0.7, the microphone
        // signal is scaled by 0.51.
        mic[0] = (1.0f - 0.7f * send) * mic[0] + send * roomLeft;
        mic[1] = (1.0f - 0.7f * send) * mic[1] + send * roomRight;
    }

    // Equal-power mix; cos(a*pi/2) is taken as sin((1 - a)*pi/2) so that a full amount leaks
    // exactly nothing of the input.
    const float quarter = static_cast<float>(kPi / 2.0);
    const float dry = std::sin((1.0f - amountRamp.current) * quarter) * outputGainRamp.current;
    const float wet = 0.56f * std::sin(amountRamp.current * quarter) * outputGainRamp.current;
    outLeft = dry * dryLeft + wet * mic[0];
    outRight = dry * dryRight + wet * mic[1];
}

// A null inRight reuses the left input, and a null outRight writes the average of both outputs to
// outLeft. Both inputs are read before anything is written for that index, so processing in place
// works.
void Rotary::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
{
    for (int n = 0; n < count; ++n)
    {
        const float l = inLeft[n];
        const float r = inRight != nullptr ? inRight[n] : l;
        float yl = 0.0f, yr = 0.0f;
        processSample(l, r, yl, yr);
        if (outRight != nullptr)
        {
            outLeft[n] = yl;
            outRight[n] = yr;
        }
        else
        {
            outLeft[n] = 0.5f * (yl + yr);
        }
    }
}

} // namespace rotaryref
