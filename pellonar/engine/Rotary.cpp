#include "Rotary.h"

#include "FastSine.h"

#include <algorithm>
#include <cmath>

namespace tvq
{
namespace
{
constexpr double kTwoPi = 2.0 * kPi;
constexpr float kSpeedOfSound = 343.0f;
constexpr float kHornRadius = 0.15f;  // mouth distance from the axis, metres
constexpr float kDrumRadius = 0.23f;  // drum radiating point from the axis
constexpr float kNearestPath = 4.0f;  // samples of the nearest possible path
constexpr float kSecondMouth = 0.7f;  // level of the horn's rear mouth
constexpr float kSilentSend = 0.00001f;
constexpr float kShortestPath = 1e-4f; // metres: keeps the geometry finite at the source

float micAngleRadians(float control)
{
    return static_cast<float>(std::pow(std::clamp(control, 0.0f, 1.0f), 0.737f) * 80.0 * kPi / 180.0);
}

// Metres from the axis; a negative centimetre value would put the microphone inside the cabinet.
float micDistance(float cm)
{
    return 0.01f * std::clamp(cm, 0.0f, 1000.0f) + 0.3f;
}

// The lane loops read whole groups of four; the samples past the end of a piece repeat its last
// one, so they stay harmless.
void padGroup(float* values, int count)
{
    for (int n = count; n % kLanes != 0; ++n)
        values[n] = values[count - 1];
}

TVQ_INLINE Lanes distance(Lanes x, Lanes y)
{
    return maxLanes(sqrtLanes(x * x + y * y), splat(kShortestPath));
}
} // namespace

bool Rotary::Ramp::run(float* values, int count)
{
    if (current + (target - current) * coefficient == current)
    {
        std::fill(values, values + count, current);
        return true;
    }
    for (int n = 0; n < count; ++n)
    {
        current += (target - current) * coefficient;
        values[n] = current;
    }
    return false;
}

double Rotary::Rotor::target() const
{
    const double rpm = choice <= 0 ? slowRpm : (choice == 1 ? 0.0 : fastRpm);
    return rpm * direction;
}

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
    crossover.design(rate);
    reflectionCoefficient = onePoleCoefficient(3500.0, rate);
    meanSquareCoefficient = onePoleCoefficient(20.0, rate);

    // Power-of-two lines of at least max(64, 12 ms + 16) samples; reads clamp to that length.
    const int minimum = std::max(64, static_cast<int>(std::ceil(0.012 * rate)) + 16);
    int lineLength = 4;
    while (lineLength < minimum)
        lineLength *= 2;
    hornLine.allocate(lineLength, kChunk);
    drumLine.allocate(lineLength, kChunk);
    bassLine.allocate(lineLength, kChunk);
    bassDelay = kDrumRadius * samplesPerMetre + kNearestPath;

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
    for (DirectivityTable* table : {&hornGain, &hornTone, &drumGain, &drumBassGain})
        table->seal();

    room.prepare(rate);
    deriveSpin();
    reset();
}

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

void Rotary::deriveDrive(float drive)
{
    const float d = std::clamp(drive, 0.0f, 1.0f);
    preGainRamp.target = static_cast<float>(std::pow(10.0, 14.0 * std::pow(d, 1.3) / 20.0));
    postGainRamp.target = static_cast<float>(std::pow(10.0, 4.0 * d / 20.0));
    makeUpRamp.target = TubeAmp::makeUpGain(preGainRamp.target, postGainRamp.target);
}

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

    const float balance = std::clamp(record.balance, -1.0f, 1.0f);
    hornLevelRamp.target = record.hornMute ? 0.0f : std::min(1.0f, 1.0f - balance);
    drumLevelRamp.target = record.drumMute ? 0.0f : std::min(1.0f, 1.0f + balance);

    const float roomAmount = std::clamp(record.room, 0.0f, 1.0f);
    amountRamp.target = std::clamp(record.amount, 0.0f, 1.0f);
    outputGainRamp.target = std::pow(10.0f, record.outputDb / 20.0f);
    roomSendRamp.target = 0.7f * roomAmount;
    room.setDecay(0.22f + 0.2f * roomAmount);
}

void Rotary::settleRamps()
{
    for (Ramp* ramp : {&hornMicDistance, &hornMicAngle, &drumMicDistance, &drumMicAngle, &hornLevelRamp,
                       &drumLevelRamp, &amountRamp, &outputGainRamp, &roomSendRamp, &preGainRamp, &postGainRamp,
                       &makeUpRamp})
        ramp->settle();
}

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
    crossover.clear();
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

TVQ_INLINE void Rotary::spin(Rotor& rotor) const
{
    const double target = rotor.target();
    const bool slowing = target * rotor.speed < 0.0 || std::fabs(target) <= std::fabs(rotor.speed);
    rotor.speed += (target - rotor.speed) * (slowing ? rotor.spinDown : rotor.spinUp);
    rotor.angle += rotor.speed * radiansPerRpm;
    if (rotor.angle >= kTwoPi || rotor.angle < 0.0)
    {
        rotor.angle = std::fmod(rotor.angle, kTwoPi);
        if (rotor.angle < 0.0)
            rotor.angle += kTwoPi;
    }
}

TVQ_INLINE Lanes Rotary::pathDelay(Lanes length, Lanes nearestLength) const
{
    const Lanes delay = (length - nearestLength) * samplesPerMetre + kNearestPath;
    return clampLanes(delay, splat(1.0f), splat(hornLine.maximumDelay()));
}

// The one-pole y += c*(x - y) run over the first `count` of four samples; later lanes repeat the
// last output.
TVQ_INLINE Lanes runOnePole(float& state, Lanes coefficient, Lanes x, int count)
{
    float y[kLanes];
    float s = state;
    for (int k = 0; k < kLanes; ++k)
    {
        if (k < count)
            s += coefficient[k] * (x[k] - s);
        y[k] = s;
    }
    state = s;
    return Lanes{y[0], y[1], y[2], y[3]};
}

TVQ_INLINE void Rotary::hornMouth(int mic, int mouth, int first, int count, const Microphone& at, Lanes dirX,
                                  Lanes dirY, Lanes& direct, Lanes& reflections)
{
    const int write = chunkWrite + first + 1;
    const Lanes d = at.distance;
    const Lanes nearest = d - kHornRadius;
    const Lanes mouthX = kHornRadius * dirX;
    const Lanes mouthY = kHornRadius * dirY;

    {
        const Lanes vx = at.x - mouthX;
        const Lanes vy = at.y - mouthY;
        const Lanes length = distance(vx, vy);
        const Lanes inverse = 1.0f / length;
        const DirectivityTable::Place place = DirectivityTable::place((dirX * vx + dirY * vy) * inverse);
        const Lanes heard = hornLine.read(write, pathDelay(length, nearest));
        // The mouth's tone filter runs from sample to sample.
        float& state = mouthTone[static_cast<std::size_t>(mic)][static_cast<std::size_t>(mouth)];
        const Lanes tone = runOnePole(state, hornTone.at(place), heard, count);
        direct = tone * hornGain.at(place) * (d * inverse);
    }

    // Image mouths behind the walls 0.5 m to either side and 0.45 m behind the axis.
    struct Image
    {
        Lanes x, y, dirX, dirY;
        float weight;
    };
    const Image images[3] = {{-1.0f - mouthX, mouthY, -dirX, dirY, 0.6f},
                             {1.0f - mouthX, mouthY, -dirX, dirY, 0.6f},
                             {mouthX, -0.9f - mouthY, dirX, -dirY, 0.5f}};
    reflections = splat(0.0f);
    for (const Image& image : images)
    {
        const Lanes vx = at.x - image.x;
        const Lanes vy = at.y - image.y;
        const Lanes length = distance(vx, vy);
        const Lanes inverse = 1.0f / length;
        const Lanes c = (image.dirX * vx + image.dirY * vy) * inverse;
        reflections += hornLine.read(write, pathDelay(length, nearest)) * minLanes(splat(1.0f), d * inverse) *
                       hornGain.at(DirectivityTable::place(c)) * image.weight;
    }
}

TVQ_INLINE Lanes Rotary::drumMic(int first, const Microphone& at, Lanes sinP, Lanes cosP) const
{
    const int write = chunkWrite + first + 1;
    const Lanes d = at.distance;
    const Lanes nearest = d - kDrumRadius;
    const Lanes sourceX = kDrumRadius * sinP;
    const Lanes sourceY = kDrumRadius * cosP;

    const Lanes vx = at.x - sourceX;
    const Lanes vy = at.y - sourceY;
    const Lanes length = distance(vx, vy);
    const Lanes inverse = 1.0f / length;
    const Lanes c = (sinP * vx + cosP * vy) * inverse;
    const Lanes direct =
        drumLine.read(write, pathDelay(length, nearest)) * sqrtLanes(d * inverse) * drumGain.at(DirectivityTable::place(c));

    // The source mirrored across the wall 0.25 m behind the axis.
    const Lanes mirrorY = -0.5f - sourceY;
    const Lanes mx = at.x - sourceX;
    const Lanes my = at.y - mirrorY;
    const Lanes mirrorLength = distance(mx, my);
    const Lanes mirrorInverse = 1.0f / mirrorLength;
    const Lanes mirrorC = (sinP * mx - cosP * my) * mirrorInverse;
    const Lanes reflection = drumLine.read(write, pathDelay(mirrorLength, nearest)) * (d * mirrorInverse) * 0.25f *
                             drumGain.at(DirectivityTable::place(mirrorC));
    return direct + reflection;
}

void Rotary::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
{
    for (int start = 0; start < count; start += kChunk)
    {
        const int piece = std::min(kChunk, count - start);
        processChunk(inLeft + start, inRight != nullptr ? inRight + start : nullptr, outLeft + start,
                     outRight != nullptr ? outRight + start : nullptr, piece);
    }
}

void Rotary::processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
{
    // Everything is read before anything is written: the outputs may be the inputs.
    for (int n = 0; n < count; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        const float l = inLeft[n];
        const float r = inRight != nullptr ? inRight[n] : l;
        ringLeft[static_cast<std::size_t>(ringIndex)] = l;
        ringRight[static_cast<std::size_t>(ringIndex)] = r;
        dryLeft[i] = ringLeft[static_cast<std::size_t>((ringIndex - 4) & 63)];
        dryRight[i] = ringRight[static_cast<std::size_t>((ringIndex - 4) & 63)];
        ringIndex = (ringIndex + 1) & 63;
        signal[i] = preEmphasis.process(0.5f * (l + r));
    }

    preGainRamp.run(preGain.data(), count);
    postGainRamp.run(postGain.data(), count);
    makeUpRamp.run(makeUp.data(), count);
    hornLevelRamp.run(hornLevels.data(), count);
    drumLevelRamp.run(drumLevels.data(), count);
    roomSendRamp.run(roomSends.data(), count);

    runAmplifier(count);
    runRotors(count);
    placeMicrophones(count);
    runMicrophones(count);
    runRoom(count);

    // Equal-power mix; cos(a*pi/2) is taken as sin((1 - a)*pi/2) so that a full amount leaks
    // exactly nothing of the input.
    const bool amountSteady = amountRamp.run(amounts.data(), count);
    const bool gainSteady = outputGainRamp.run(outputGains.data(), count);
    const float quarter = static_cast<float>(kPi / 2.0);
    float dry = 0.0f, wet = 0.0f;
    for (int n = 0; n < count; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        if (n == 0 || !(amountSteady && gainSteady))
        {
            dry = std::sin((1.0f - amounts[i]) * quarter) * outputGains[i];
            wet = 0.56f * std::sin(amounts[i] * quarter) * outputGains[i];
        }
        const float left = dry * dryLeft[i] + wet * micLeft[i];
        const float right = dry * dryRight[i] + wet * micRight[i];
        if (outRight != nullptr)
        {
            outLeft[n] = left;
            outRight[n] = right;
        }
        else
        {
            outLeft[n] = 0.5f * (left + right);
        }
    }
}

void Rotary::runAmplifier(int count)
{
    preamp.process(signal.data(), preGain.data(), postGain.data(), signal.data(), count);

    // A software pipeline of four short steps: in round r sample r gets its make-up gain, DC
    // removal, de-emphasis and the first three voicing sections, sample r - 1 the other four,
    // sample r - 2 the first half of the crossover and sample r - 3 its second half. The steps of
    // a round do not wait for each other, so their serial parts overlap.
    for (int round = 0; round < count + 3; ++round)
    {
        if (round < count)
        {
            const auto i = static_cast<std::size_t>(round);
            float y = signal[i] * makeUp[i];
            dcState += dcCoefficient * (y - dcState);
            y = deEmphasis.process(y - dcState);
            for (std::size_t s = 0; s < 3; ++s)
                y = voicing[s].process(y);
            signal[i] = y;
        }
        if (round >= 1 && round <= count)
        {
            const auto i = static_cast<std::size_t>(round - 1);
            float y = signal[i];
            for (std::size_t s = 3; s < voicing.size(); ++s)
                y = voicing[s].process(y);
            signal[i] = y * 0.708f;
        }
        if (round >= 2 && round <= count + 1)
        {
            const auto i = static_cast<std::size_t>(round - 2);
            crossed[i] = crossover.firstHalf(signal[i]);
        }
        if (round >= 3)
        {
            const auto i = static_cast<std::size_t>(round - 3);
            const Lanes split = crossover.secondHalf(crossed[i]);
            const float z = split[Crossover::kHorn];
            meanSquare += meanSquareCoefficient * (z * z - meanSquare);
            hornFeed[i] = z + 0.15f * (z * z - meanSquare);
            drumFeed[i] = split[Crossover::kSpinningDrum];
            bassFeed[i] = split[Crossover::kSteadyBass];
        }
    }

    chunkWrite = hornLine.writeIndex();
    hornLine.push(hornFeed.data(), count);
    drumLine.push(drumFeed.data(), count);
    bassLine.push(bassFeed.data(), count);
}

void Rotary::runRotors(int count)
{
    for (int n = 0; n < count; ++n)
    {
        spin(horn);
        spin(drum);
        // The angles stay within 0..2*pi, so single precision is enough for their sines.
        hornAngleBlock[static_cast<std::size_t>(n)] = static_cast<float>(horn.angle);
        drumAngleBlock[static_cast<std::size_t>(n)] = static_cast<float>(drum.angle);
    }
    padGroup(hornAngleBlock.data(), count);
    padGroup(drumAngleBlock.data(), count);
    for (int n = 0; n < count; n += kLanes)
    {
        Lanes s, c;
        sinCos(loadLanes(hornAngleBlock.data() + n), s, c);
        storeLanes(sinTheta.data() + n, s);
        storeLanes(cosTheta.data() + n, c);
        sinCos(loadLanes(drumAngleBlock.data() + n), s, c);
        storeLanes(sinPhi.data() + n, s);
        storeLanes(cosPhi.data() + n, c);
    }
}

void Rotary::placeMicrophones(int count)
{
    // Each microphone sits at its distance and angle: x = d*sin(a), y = d*cos(a). The angles
    // hardly ever move, so their sines are mostly taken once per piece.
    const auto place = [count](Ramp& distanceRamp, Ramp& angleRamp, Block& d, Block& x, Block& y) {
        distanceRamp.run(d.data(), count);
        if (angleRamp.run(x.data(), count))
        {
            const float s = std::sin(x[0]);
            const float c = std::cos(x[0]);
            for (int n = 0; n < count; ++n)
            {
                const auto i = static_cast<std::size_t>(n);
                x[i] = d[i] * s;
                y[i] = d[i] * c;
            }
        }
        else
        {
            padGroup(x.data(), count);
            for (int n = 0; n < count; n += kLanes)
            {
                Lanes s, c;
                sinCos(loadLanes(x.data() + n), s, c);
                const Lanes distanceLanes = loadLanes(d.data() + n);
                storeLanes(x.data() + n, distanceLanes * s);
                storeLanes(y.data() + n, distanceLanes * c);
            }
        }
        padGroup(d.data(), count);
        padGroup(x.data(), count);
        padGroup(y.data(), count);
    };
    place(hornMicDistance, hornMicAngle, hornDistance, hornX, hornY);
    place(drumMicDistance, drumMicAngle, drumDistance, drumX, drumY);
}

void Rotary::runMicrophones(int count)
{
    for (int first = 0; first < count; first += kLanes)
    {
        const int live = std::min(kLanes, count - first);
        const auto i = static_cast<std::size_t>(first);
        const Lanes sT = loadLanes(sinTheta.data() + i);
        const Lanes cT = loadLanes(cosTheta.data() + i);
        const Lanes sP = loadLanes(sinPhi.data() + i);
        const Lanes cP = loadLanes(cosPhi.data() + i);
        const Lanes bass = bassLine.read(chunkWrite + first + 1, splat(bassDelay)) *
                           drumBassGain.at(DirectivityTable::place(cP));
        const Lanes hornLevel = loadLanes(hornLevels.data() + i);
        const Lanes drumLevel = loadLanes(drumLevels.data() + i);

        for (int m = 0; m < 2; ++m)
        {
            const float side = m == 0 ? -1.0f : 1.0f; // microphone 0 on the left
            const Microphone hornAt{side * loadLanes(hornX.data() + i), loadLanes(hornY.data() + i),
                                    loadLanes(hornDistance.data() + i)};
            const Microphone drumAt{side * loadLanes(drumX.data() + i), loadLanes(drumY.data() + i),
                                    loadLanes(drumDistance.data() + i)};
            Lanes direct0, reflections0, direct1, reflections1;
            hornMouth(m, 0, first, live, hornAt, sT, cT, direct0, reflections0);
            hornMouth(m, 1, first, live, hornAt, -sT, -cT, direct1, reflections1);

            const Lanes reflected = runOnePole(reflectionState[static_cast<std::size_t>(m)], splat(reflectionCoefficient),
                                               reflections0 + kSecondMouth * reflections1, live);

            const Lanes hornSignal = direct0 + kSecondMouth * direct1 + reflected;
            const Lanes drumSignal = drumMic(first, drumAt, sP, cP) + bass;
            const Lanes mic = 1.1f * hornLevel * hornSignal + 1.25f * drumLevel * drumSignal;
            storeLanes((m == 0 ? micLeft : micRight).data() + i, mic);
        }
    }
}

void Rotary::runRoom(int count)
{
    // The room runs while it is fed and for two seconds after, so its tail rings out.
    std::array<bool, kChunk> runs{};
    for (int n = 0; n < count; ++n)
    {
        bool on = false;
        if (roomSends[static_cast<std::size_t>(n)] > kSilentSend)
        {
            roomHold = static_cast<int>(2.0 * sampleRate);
            on = true;
        }
        else if (roomHold > 0)
        {
            --roomHold;
            on = true;
        }
        runs[static_cast<std::size_t>(n)] = on;
    }

    // The room takes each stretch of running samples as one block.
    int n = 0;
    while (n < count)
    {
        if (!runs[static_cast<std::size_t>(n)])
        {
            ++n;
            continue;
        }
        const int from = n;
        while (n < count && runs[static_cast<std::size_t>(n)])
        {
            const auto i = static_cast<std::size_t>(n);
            roomInput[i] = 0.5f * (micLeft[i] + micRight[i]);
            ++n;
        }
        const auto i = static_cast<std::size_t>(from);
        room.process(roomInput.data() + i, roomLeft.data() + i, roomRight.data() + i, n - from);
        for (int k = from; k < n; ++k)
        {
            const auto j = static_cast<std::size_t>(k);
            const float send = roomSends[j];
            micLeft[j] = (1.0f - 0.7f * send) * micLeft[j] + send * roomLeft[j];
            micRight[j] = (1.0f - 0.7f * send) * micRight[j] + send * roomRight[j];
        }
    }
}

} // namespace tvq
