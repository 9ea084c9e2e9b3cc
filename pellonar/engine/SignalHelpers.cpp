/*
 * Provides the numeric tools for sample and control code: exponential, logarithm and tanh
 * functions on single values, a tanh saturator with reduced aliasing, smoothing coefficients,
 * table and choice glides, a loudness matcher and the storage of a delay line. The single-value
 * functions go through the vector routines, so both share one implementation. The saturator and
 * the matcher carry state from call to call and need their calls in signal order, whereas the
 * coefficient and lookup functions depend on their arguments alone. A delay line must be prepared
 * with a power-of-two length, which the length function here supplies.
 */
#include "SignalHelpers.h"

// Built once, for the processor family the whole program is compiled for (Highway's static
// target): the one-value forms run the lane code on a one-lane vector.
#include <hwy/highway.h>

#include "lanes/SaturatorLanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{

// Generated with 60-digit decimal arithmetic: for a = j/16, e = exp(-2a), e/(1 + e) and
// log(1 + e) - ln 2, each rounded to the nearest double.
alignas(64) const exactMath::IntegralEntry exactMath::kIntegralTable[321] = {
    {0x1.0000000000000p-1, 0x0p+0},
    {0x1.e00aa6681fcf3p-2, -0x1.f002a9f4d67b8p-5},
    {0x1.c054cda8768f9p-2, -0x1.e0153eaf67542p-4},
    {0x1.a11c01bf10222p-2, -0x1.5c357fc47f5d3p-3},
    {0x1.829a0565978dfp-2, -0x1.c0a7e007d66f5p-3},
    {0x1.65033af8acd79p-2, -0x1.0ecb105b6547ep-2},
    {0x1.4885610b9b828p-2, -0x1.39a07623244fdp-2},
    {0x1.2d46b08dbbfe4p-2, -0x1.60f9b7dfbcdc8p-2},
    {0x1.136561454ba86p-2, -0x1.8500b3e35b2bap-2},
    {0x1.f5ef21a125693p-3, -0x1.a5e28d9d77ed4p-2},
    {0x1.c81702a88e0d5p-3, -0x1.c3cead6a1e96cp-2},
    {0x1.9d50402c11d4ap-3, -0x1.def5cce457e9ap-2},
    {0x1.759b8355a1bb0p-3, -0x1.f78917979d2d7p-2},
    {0x1.50ee01de5accfp-3, -0x1.06dcb2ca69d78p-1},
    {0x1.2f335e8e7bfd6p-3, -0x1.10db499351347p-1},
    {0x1.104f8e397f508p-3, -0x1.19d77b6ae5ae9p-1},
    {0x1.e84152bac31afp-4, -0x1.21e77a9ee329dp-1},
    {0x1.b501323c9923ap-4, -0x1.292058747891cp-1},
    {0x1.868d2916eca5bp-4, -0x1.2f95e9c4dada2p-1},
    {0x1.5c90d0f39da16p-4, -0x1.355ab6b08fdddp-1},
    {0x1.36b7112534847p-4, -0x1.3a7ff3b615fc7p-1},
    {0x1.14abd6d65d0fap-4, -0x1.3f15827b1365ap-1},
    {0x1.ec3ad6ad8dc42p-5, -0x1.4329f8af47194p-1},
    {0x1.b57ae65f9ba04p-5, -0x1.46caab9667a2cp-1},
    {0x1.848343c905445p-5, -0x1.4a03bef39f47fp-1},
    {0x1.58c85cdebca7bp-5, -0x1.4ce036418b88bp-1},
    {0x1.31c8280cf1c3dp-5, -0x1.4f6a07510d16ap-1},
    {0x1.0f0a536457387p-5, -0x1.51aa2d957b97ep-1},
    {0x1.e040681ccad94p-6, -0x1.53a8bd8c97baap-1},
    {0x1.a9490c1054030p-6, -0x1.556cf7d33a201p-1},
    {0x1.78761313f225ap-6, -0x1.56fd5b951e8d8p-1},
    {0x1.4d20122a136cep-6, -0x1.585fb81e80dd4p-1},
    {0x1.26afa1e43c2c3p-6, -0x1.59993d69f9c3dp-1},
    {0x1.049c3e0cc6678p-6, -0x1.5aae8b94ad863p-1},
    {0x1.ccd6411b606f9p-7, -0x1.5ba3c12f003b7p-1},
    {0x1.975c3eecc3be2p-7, -0x1.5c7c8869315a9p-1},
    {0x1.680527a405c3bp-7, -0x1.5d3c232200288p-1},
    {0x1.3e209a7daf6ebp-7, -0x1.5de575e24309ep-1},
    {0x1.191129aaba495p-7, -0x1.5e7b11d394059p-1},
    {0x1.f09503707a24ap-8, -0x1.5eff3dc234910p-1},
    {0x1.b69f67d638f8ep-8, -0x1.5f73fe3b5aea1p-1},
    {0x1.8363476c064e7p-8, -0x1.5fdb1cd9777b0p-1},
    {0x1.561b2d22850c0p-8, -0x1.60362ecfd912bp-1},
    {0x1.2e17c9c24b717p-8, -0x1.60869ac6914b8p-1},
    {0x1.0abd946147067p-8, -0x1.60cd9e16b52fbp-1},
    {0x1.d7054b1fc1257p-9, -0x1.610c517628127p-1},
    {0x1.9fd992191da22p-9, -0x1.6143ad2119351p-1},
    {0x1.6f1f8371cd3fap-9, -0x1.61748c8e4d3efp-1},
    {0x1.4417772fa800fp-9, -0x1.619fb1ba3c53cp-1},
    {0x1.1e17cf7f97005p-9, -0x1.61c5c81403840p-1},
    {0x1.f914f977dedbfp-10, -0x1.61e76716290b0p-1},
    {0x1.bdd58c8bf8274p-10, -0x1.62051494415f8p-1},
    {0x1.8986a2cac5fa9p-10, -0x1.621f46c5a144fp-1},
    {0x1.5b58bfcb28afcp-10, -0x1.6236661477b6ep-1},
    {0x1.3294815ced7f2p-10, -0x1.624aceb7e9e4cp-1},
    {0x1.0e97da2dda510p-10, -0x1.625cd21f1b3bap-1},
    {0x1.dda738adf1189p-11, -0x1.626cb8326b1dap-1},
    {0x1.a592965fa4d74p-11, -0x1.627ac06fa08c5p-1},
    {0x1.7412593d98a3dp-11, -0x1.628722e538c5ep-1},
    {0x1.486125cdb77fcp-11, -0x1.6292111097a97p-1},
    {0x1.21d0b15711bf3p-11, -0x1.629bb6a26e937p-1},
    {0x1.ff8e263314416p-12, -0x1.62a43a2c4f4c9p-1},
    {0x1.c378c9556743ap-12, -0x1.62abbdba0b9d4p-1},
    {0x1.8e715105830e4p-12, -0x1.62b25f59362a1p-1},
    {0x1.5fa3dd7d2f7a6p-12, -0x1.62b83990d5901p-1},
    {0x1.365561fa17242p-12, -0x1.62bd63cb1e74cp-1},
    {0x1.11e0be0e88435p-12, -0x1.62c1f2b2d3a2fp-1},
    {0x1.e3685aa39565bp-13, -0x1.62c5f885bbaedp-1},
    {0x1.aa9e06f8cd118p-13, -0x1.62c9855d71520p-1},
    {0x1.787f5839d974fp-13, -0x1.62cca76fae2edp-1},
    {0x1.4c43cc2540409p-13, -0x1.62cf6b470e65bp-1},
    {0x1.253a67bfcef61p-13, -0x1.62d1dbf52df15p-1},
    {0x1.02c6f5633e446p-13, -0x1.62d4033ee6a22p-1},
    {0x1.c8bf2ab3658e5p-14, -0x1.62d5e9c35e780p-1},
    {0x1.93152ed323578p-14, -0x1.62d7971e81a41p-1},
    {0x1.63b929a27ce33p-14, -0x1.62d912077167ap-1},
    {0x1.39ed865c5b812p-14, -0x1.62da606b61028p-1},
    {0x1.150af353a9a85p-14, -0x1.62db87854bc06p-1},
    {0x1.e8fb8a3233ab3p-15, -0x1.62dc8bf2e2b12p-1},
    {0x1.af8750158434cp-15, -0x1.62dd71c7058bcp-1},
    {0x1.7cd32e41dd960p-15, -0x1.62de3c9a10777p-1},
    {0x1.50141fba945a1p-15, -0x1.62deef983fd54p-1},
    {0x1.2896f8670de67p-15, -0x1.62df8d8e63849p-1},
    {0x1.05bd983178eb2p-15, -0x1.62e018f51462dp-1},
    {0x1.cdf8e48f306f6p-16, -0x1.62e093fa98d25p-1},
    {0x1.97b0bd4147285p-16, -0x1.62e1008b9fd64p-1},
    {0x1.67c95a2556856p-16, -0x1.62e1605af5ac1p-1},
    {0x1.3d82e48dcc901p-16, -0x1.62e1b4e850b4ap-1},
    {0x1.18340f85ba390p-16, -0x1.62e1ff8651e0bp-1},
    {0x1.ee8ee42004fc9p-17, -0x1.62e2415fd0a36p-1},
    {0x1.b47261fc59032p-17, -0x1.62e27b7c879ccp-1},
    {0x1.8129de0e79531p-17, -0x1.62e2aec534b07p-1},
    {0x1.53e7f5bed75e7p-17, -0x1.62e2dc073d0bep-1},
    {0x1.2bf76812632a7p-17, -0x1.62e303f7e3ad7p-1},
    {0x1.08b83fe574842p-17, -0x1.62e327371f4a4p-1},
    {0x1.d33aa6cf71fcfp-18, -0x1.62e346521aeb4p-1},
    {0x1.9c541dac42246p-18, -0x1.62e361c56b46ep-1},
    {0x1.6be1033938b5bp-18, -0x1.62e379ff01aedp-1},
    {0x1.411f4c2607aa0p-18, -0x1.62e38f5fe45efp-1},
    {0x1.1b63b9e5f45bbp-18, -0x1.62e3a23db310ap-1},
    {0x1.f42e59cdcdad4p-19, -0x1.62e3b2e3fde67p-1},
    {0x1.b9688eb4dc8a2p-19, -0x1.62e3c195740d5p-1},
    {0x1.858aae338e081p-19, -0x1.62e3ce8ceecf1p-1},
    {0x1.57c4fc94fb520p-19, -0x1.62e3d9fe5d433p-1},
    {0x1.2f6026c8e333cp-19, -0x1.62e3e417944eap-1},
    {0x1.0bba642f497c5p-19, -0x1.62e3ed0106332p-1},
    {0x1.d889dd4fa7453p-20, -0x1.62e3f4de648ccp-1},
    {0x1.a1038d84b70a2p-20, -0x1.62e3fbcf2f471p-1},
    {0x1.7003763df2258p-20, -0x1.62e401ef32c63p-1},
    {0x1.44c55631809f4p-20, -0x1.62e40756f73ccp-1},
    {0x1.1e9bfb87ac58cp-20, -0x1.62e40c1c22ed2p-1},
    {0x1.f9dd1c64062a8p-21, -0x1.62e41051d0dedp-1},
    {0x1.be6c578712971p-21, -0x1.62e41408dd63ep-1},
    {0x1.89f7966ce6d9cp-21, -0x1.62e4175029a09p-1},
    {0x1.5bacc057c3fbap-21, -0x1.62e41a34d7237p-1},
    {0x1.32d26c609b36fp-21, -0x1.62e41cc27c7d0p-1},
    {0x1.0ec4fadf485cdp-21, -0x1.62e41f0353a96p-1},
    {0x1.dde80c284807dp-22, -0x1.62e421006305fp-1},
    {0x1.a5c03fa4a2bf6p-22, -0x1.62e422c1a1766p-1},
    {0x1.7431a63d18f5bp-22, -0x1.62e4244e164b4p-1},
    {0x1.4875c38cc6b4ap-22, -0x1.62e425abf5683p-1},
    {0x1.21dd6dc7e1c5bp-22, -0x1.62e426e0b81c3p-1},
    {0x1.ff9c20589349bp-23, -0x1.62e427f1330d9p-1},
    {0x1.c37e7fc2c58fcp-23, -0x1.62e428e1a9937p-1},
    {0x1.8e71332f28ff5p-23, -0x1.62e429b5dec88p-1},
    {0x1.5f9fbeb638c2cp-23, -0x1.62e42a71249c9p-1},
    {0x1.364e9e1e14222p-23, -0x1.62e42b166920ap-1},
    {0x1.11d855d04034dp-23, -0x1.62e42ba842432p-1},
    {0x1.e355b81e5bc48p-24, -0x1.62e42c28f82b2p-1},
    {0x1.aa8aa019e0968p-24, -0x1.62e42c9a8e5c0p-1},
    {0x1.786beb78f4359p-24, -0x1.62e42cfecbc5dp-1},
    {0x1.4c30dc93f88cdp-24, -0x1.62e42d5741e42p-1},
    {0x1.25284c33d9b27p-24, -0x1.62e42da553054p-1},
    {0x1.02b5e4093ab5fp-24, -0x1.62e42dea37d5ep-1},
    {0x1.c89f5905e34a0p-25, -0x1.62e42e2704452p-1},
    {0x1.92f7c86fdbe6bp-25, -0x1.62e42e5cabd5ep-1},
    {0x1.639e307ea67b0p-25, -0x1.62e42e8c056e0p-1},
    {0x1.39d4ebab42100p-25, -0x1.62e42eb5ceb2ep-1},
    {0x1.14f49d26804a2p-25, -0x1.62e42edaaf018p-1},
    {0x1.e8d3250d5bf13p-26, -0x1.62e42efb3a0c3p-1},
    {0x1.af62e87208d9bp-26, -0x1.62e42f17f22a9p-1},
    {0x1.7cb276eb2c7d2p-26, -0x1.62e42f314a636p-1},
    {0x1.4ff6cb15a0ae7p-26, -0x1.62e42f47a8395p-1},
    {0x1.287cba96afd8dp-26, -0x1.62e42f5b65419p-1},
    {0x1.05a62883beeb6p-26, -0x1.62e42f6cd08aap-1},
    {0x1.cdcf1837902cbp-27, -0x1.62e42f7c2fd8ep-1},
    {0x1.978b83d481418p-27, -0x1.62e42f89c0bdfp-1},
    {0x1.67a83d2a1994ap-27, -0x1.62e42f95b98fap-1},
    {0x1.3d65773c509d9p-27, -0x1.62e42fa04a412p-1},
    {0x1.1819ee938c304p-27, -0x1.62e42fa99d235p-1},
    {0x1.ee608699fe95ap-28, -0x1.62e42fb1d78e2p-1},
    {0x1.b44945a7c41ecp-28, -0x1.62e42fb91a764p-1},
    {0x1.81056fce94617p-28, -0x1.62e42fbf82f0fp-1},
    {0x1.53c7b153f6890p-28, -0x1.62e42fc52aa8cp-1},
    {0x1.2bdad6e401f48p-28, -0x1.62e42fca28441p-1},
    {0x1.089ef7d25aa8cp-28, -0x1.62e42fce8fbffp-1},
    {0x1.d30deb4463e2fp-29, -0x1.62e42fd272c04p-1},
    {0x1.9c2c8da02a2c9p-29, -0x1.62e42fd5e0d62p-1},
    {0x1.6bbe080b7f34cp-29, -0x1.62e42fd8e7be7p-1},
    {0x1.41005fd44e256p-29, -0x1.62e42fdb9398fp-1},
    {0x1.1b4865556b5d5p-29, -0x1.62e42fddef18ap-1},
    {0x1.f3fe0ca748ff4p-30, -0x1.62e42fe003ae9p-1},
    {0x1.b93de1d69a8aap-30, -0x1.62e42fe1d9afep-1},
    {0x1.8564fb2db06dbp-30, -0x1.62e42fe378772p-1},
    {0x1.57a3afe79aea9p-30, -0x1.62e42fe4e6817p-1},
    {0x1.2f42bdcd7dc07p-30, -0x1.62e42fe629890p-1},
    {0x1.0ba06b393d686p-30, -0x1.62e42fe7469bap-1},
    {0x1.d85bfeae51cf3p-31, -0x1.62e42fe8422f0p-1},
    {0x1.a0db0d088dad7p-31, -0x1.62e42fe92032cp-1},
    {0x1.6fdfb3af889cap-31, -0x1.62e42fe9e4202p-1},
    {0x1.44a5c3e615108p-31, -0x1.62e42fea9107ep-1},
    {0x1.1e801c42d3636p-31, -0x1.62e42feb299e8p-1},
    {0x1.f9abe6872e107p-32, -0x1.62e42febb0472p-1},
    {0x1.be40e6b717be5p-32, -0x1.62e42fec271d2p-1},
    {0x1.89d13dd247df8p-32, -0x1.62e42fec8ffc7p-1},
    {0x1.5b8ae741a9b45p-32, -0x1.62e42fecec892p-1},
    {0x1.32b48befa8660p-32, -0x1.62e42fed3e35ep-1},
    {0x1.0eaa9bf4995c8p-32, -0x1.62e42fed8649cp-1},
    {0x1.ddb97ef9d7301p-33, -0x1.62e42fedc5e57p-1},
    {0x1.a597295295cc1p-33, -0x1.62e42fedfe07dp-1},
    {0x1.740d62ba68898p-33, -0x1.62e42fee2f919p-1},
    {0x1.4855c2011a5d4p-33, -0x1.62e42fee5b493p-1},
    {0x1.21c12e51d7118p-33, -0x1.62e42fee81ddcp-1},
    {0x1.ff6a43cc851d4p-34, -0x1.62e42feea3e9dp-1},
    {0x1.c3527e4278c02p-34, -0x1.62e42feec1f5bp-1},
    {0x1.8e4a5cc501cf5p-34, -0x1.62e42feedc79cp-1},
    {0x1.5f7d780f3c50cp-34, -0x1.62e42feef3e03p-1},
    {0x1.36305e1f79fc9p-34, -0x1.62e42fef0886cp-1},
    {0x1.11bda3752cf1ap-34, -0x1.62e42fef1ac02p-1},
    {0x1.e326990c71a2ep-35, -0x1.62e42fef2ad55p-1},
    {0x1.aa610a1c17610p-35, -0x1.62e42fef3906bp-1},
    {0x1.784738215e82fp-35, -0x1.62e42fef458d2p-1},
    {0x1.4c1078fe5c515p-35, -0x1.62e42fef509adp-1},
    {0x1.250bb6baff2f7p-35, -0x1.62e42fef5a5c0p-1},
    {0x1.029caa40f1989p-35, -0x1.62e42fef62f7dp-1},
    {0x1.c872d2dd8c7f1p-36, -0x1.62e42fef6a90ap-1},
    {0x1.92d07d6eee070p-36, -0x1.62e42fef7144ep-1},
    {0x1.637b8353a7a24p-36, -0x1.62e42fef772f8p-1},
    {0x1.39b6517ee9c1cp-36, -0x1.62e42fef7c683p-1},
    {0x1.14d99b705c6f1p-36, -0x1.62e42fef8103cp-1},
    {0x1.e8a37a45df0d6p-37, -0x1.62e42fef8514cp-1},
    {0x1.af38d76fa3118p-37, -0x1.62e42fef88ab6p-1},
    {0x1.7c8d573a48038p-37, -0x1.62e42fef8bd62p-1},
    {0x1.4fd6080ca0672p-37, -0x1.62e42fef8ea19p-1},
    {0x1.285fd102edeb4p-37, -0x1.62e42fef9118fp-1},
    {0x1.058ca49c66bfcp-37, -0x1.62e42fef93463p-1},
    {0x1.cda20f64b353bp-38, -0x1.62e42fef9531ep-1},
    {0x1.9763c5a301d4cp-38, -0x1.62e42fef96e3dp-1},
    {0x1.67852a7000008p-38, -0x1.62e42fef9862dp-1},
    {0x1.3d468382e51cep-38, -0x1.62e42fef99b4cp-1},
    {0x1.17fe9de4f0732p-38, -0x1.62e42fef9adf0p-1},
    {0x1.ee305087addd0p-39, -0x1.62e42fef9be63p-1},
    {0x1.b41eb9ca90963p-39, -0x1.62e42fef9cce8p-1},
    {0x1.80dfe3c078323p-39, -0x1.62e42fef9d9b7p-1},
    {0x1.53a68eb4576e2p-39, -0x1.62e42fef9e506p-1},
    {0x1.2bbd98fd81a93p-39, -0x1.62e42fef9ef00p-1},
    {0x1.0885298765c70p-39, -0x1.62e42fef9f7cep-1},
    {0x1.d2e05f2ffc1bfp-40, -0x1.62e42fef9ff93p-1},
    {0x1.9c045ba1715bbp-40, -0x1.62e42fefa066fp-1},
    {0x1.6b9a8f25d5aecp-40, -0x1.62e42fefa0c7cp-1},
    {0x1.40e111f58e138p-40, -0x1.62e42fefa11d3p-1},
    {0x1.1b2cc51ceedf0p-40, -0x1.62e42fefa168ap-1},
    {0x1.f3cd4a384ab76p-41, -0x1.62e42fefa1ab2p-1},
    {0x1.b912da1f87486p-41, -0x1.62e42fefa1e5ep-1},
    {0x1.853f01d6d413bp-41, -0x1.62e42fefa219bp-1},
    {0x1.57822cd961377p-41, -0x1.62e42fefa2477p-1},
    {0x1.2f252acf501d4p-41, -0x1.62e42fefa26fdp-1},
    {0x1.0b8651d7f2f7ep-41, -0x1.62e42fefa2937p-1},
    {0x1.d82dee1540415p-42, -0x1.62e42fefa2b2ep-1},
    {0x1.a0b2661979b8dp-42, -0x1.62e42fefa2ceap-1},
    {0x1.6fbbd398bad26p-42, -0x1.62e42fefa2e71p-1},
    {0x1.44861af788406p-42, -0x1.62e42fefa2fcbp-1},
    {0x1.1e642baeb7f9fp-42, -0x1.62e42fefa30fcp-1},
    {0x1.f97a9644ea304p-43, -0x1.62e42fefa3209p-1},
    {0x1.be1561d823be6p-43, -0x1.62e42fefa32f7p-1},
    {0x1.89aad6093e634p-43, -0x1.62e42fefa33c9p-1},
    {0x1.5b6902bc47472p-43, -0x1.62e42fefa3482p-1},
    {0x1.3296a2eeb7058p-43, -0x1.62e42fefa3525p-1},
    {0x1.0e9036ac3feefp-43, -0x1.62e42fefa35b5p-1},
    {0x1.dd8ae869bf9e2p-44, -0x1.62e42fefa3634p-1},
    {0x1.a56e0c2ac7cbfp-44, -0x1.62e42fefa36a4p-1},
    {0x1.73e91a4f7c680p-44, -0x1.62e42fefa3707p-1},
    {0x1.4835bd010a276p-44, -0x1.62e42fefa375fp-1},
    {0x1.21a4ec7df56d5p-44, -0x1.62e42fefa37acp-1},
    {0x1.ff3864232b208p-45, -0x1.62e42fefa37f0p-1},
    {0x1.c3267ad66647bp-45, -0x1.62e42fefa382cp-1},
    {0x1.8e23854dd8e45p-45, -0x1.62e42fefa3861p-1},
    {0x1.5f5b30fb56c13p-45, -0x1.62e42fefa3890p-1},
    {0x1.36121e24d3afep-45, -0x1.62e42fefa38b9p-1},
    {0x1.11a2f16b850dap-45, -0x1.62e42fefa38dep-1},
    {0x1.e2f77b039ebbbp-46, -0x1.62e42fefa38fep-1},
    {0x1.aa377566c8579p-46, -0x1.62e42fefa391ap-1},
    {0x1.7822863549f44p-46, -0x1.62e42fefa3933p-1},
    {0x1.4bf016e2e16c6p-46, -0x1.62e42fefa3949p-1},
    {0x1.24ef22bc7f568p-46, -0x1.62e42fefa395dp-1},
    {0x1.028371e95508dp-46, -0x1.62e42fefa396ep-1},
    {0x1.c8464f7616402p-47, -0x1.62e42fefa397dp-1},
    {0x1.92a935063d6c0p-47, -0x1.62e42fefa398bp-1},
    {0x1.6358d893b43f1p-47, -0x1.62e42fefa3996p-1},
    {0x1.3997b98e76132p-47, -0x1.62e42fefa39a1p-1},
    {0x1.14be9bc6d7c1cp-47, -0x1.62e42fefa39aap-1},
    {0x1.e873d33b60a03p-48, -0x1.62e42fefa39b2p-1},
    {0x1.af0ec9d1f51b4p-48, -0x1.62e42fefa39b9p-1},
    {0x1.7c683a9adb3c6p-48, -0x1.62e42fefa39c0p-1},
    {0x1.4fb547c775d8cp-48, -0x1.62e42fefa39c5p-1},
    {0x1.2842e9eb40b7cp-48, -0x1.62e42fefa39cap-1},
    {0x1.057322ef4a1b1p-48, -0x1.62e42fefa39cfp-1},
    {0x1.cd750a8e2581ep-49, -0x1.62e42fefa39d2p-1},
    {0x1.973c0b00b76b7p-49, -0x1.62e42fefa39d6p-1},
    {0x1.67621ae270675p-49, -0x1.62e42fefa39d9p-1},
    {0x1.3d27929d14d12p-49, -0x1.62e42fefa39dbp-1},
    {0x1.17e34fba01caep-49, -0x1.62e42fefa39dep-1},
    {0x1.ee001eed62a91p-50, -0x1.62e42fefa39e0p-1},
    {0x1.b3f431e523f70p-50, -0x1.62e42fefa39e2p-1},
    {0x1.80ba5b3797f96p-50, -0x1.62e42fefa39e3p-1},
    {0x1.53856f33ce437p-50, -0x1.62e42fefa39e5p-1},
    {0x1.2ba05ddb1dadep-50, -0x1.62e42fefa39e6p-1},
    {0x1.086b5daf9ed66p-50, -0x1.62e42fefa39e7p-1},
    {0x1.d2b2d77216dffp-51, -0x1.62e42fefa39e8p-1},
    {0x1.9bdc2d7980425p-51, -0x1.62e42fefa39e9p-1},
    {0x1.6b7719a59f0dcp-51, -0x1.62e42fefa39eap-1},
    {0x1.40c1c717c384ep-51, -0x1.62e42fefa39eap-1},
    {0x1.1b11278c5a934p-51, -0x1.62e42fefa39ebp-1},
    {0x1.f39c8c7b5c223p-52, -0x1.62e42fefa39ebp-1},
    {0x1.b8e7d68ed96b7p-52, -0x1.62e42fefa39ecp-1},
    {0x1.85190c2ac28d1p-52, -0x1.62e42fefa39ecp-1},
    {0x1.5760ad0898297p-52, -0x1.62e42fefa39edp-1},
    {0x1.2f079aaddc0dep-52, -0x1.62e42fefa39edp-1},
    {0x1.0b6c3afdde062p-52, -0x1.62e42fefa39edp-1},
    {0x1.d7ffe1f368720p-53, -0x1.62e42fefa39edp-1},
    {0x1.a089c31bfef5fp-53, -0x1.62e42fefa39eep-1},
    {0x1.6f97f6fd7157ap-53, -0x1.62e42fefa39eep-1},
    {0x1.4466751c2bbe8p-53, -0x1.62e42fefa39eep-1},
    {0x1.1e483dd1a2e92p-53, -0x1.62e42fefa39eep-1},
    {0x1.f9494acde2138p-54, -0x1.62e42fefa39eep-1},
    {0x1.bde9e1349ed3dp-54, -0x1.62e42fefa39eep-1},
    {0x1.898471fca6054p-54, -0x1.62e42fefa39eep-1},
    {0x1.5b47218332337p-54, -0x1.62e42fefa39efp-1},
    {0x1.3278bcd70e981p-54, -0x1.62e42fefa39efp-1},
    {0x1.0e75d3f5c2c23p-54, -0x1.62e42fefa39efp-1},
    {0x1.dd5c566301ec7p-55, -0x1.62e42fefa39efp-1},
    {0x1.a544f3040b7cdp-55, -0x1.62e42fefa39efp-1},
    {0x1.73c4d56d5309bp-55, -0x1.62e42fefa39efp-1},
    {0x1.4815bb1f88caap-55, -0x1.62e42fefa39efp-1},
    {0x1.2188ad6ae3303p-55, -0x1.62e42fefa39efp-1},
    {0x1.ff068955ef6c3p-56, -0x1.62e42fefa39efp-1},
    {0x1.c2fa7bb45c7ccp-56, -0x1.62e42fefa39efp-1},
    {0x1.8dfcb19fc7873p-56, -0x1.62e42fefa39efp-1},
    {0x1.5f38ed3eb9bdbp-56, -0x1.62e42fefa39efp-1},
    {0x1.35f3e11d02d4ap-56, -0x1.62e42fefa39efp-1},
    {0x1.118841fc0a577p-56, -0x1.62e42fefa39efp-1},
    {0x1.e2c86192a71dcp-57, -0x1.62e42fefa39efp-1},
    {0x1.aa0de4bf35b38p-57, -0x1.62e42fefa39efp-1},
    {0x1.77fdd7dd0b11ap-57, -0x1.62e42fefa39efp-1},
    {0x1.4bcfb7efa654ap-57, -0x1.62e42fefa39efp-1},
    {0x1.24d291874c17ap-57, -0x1.62e42fefa39efp-1},
    {0x1.026a3c0738cffp-57, -0x1.62e42fefa39efp-1},
    {0x1.c819d065b7a6cp-58, -0x1.62e42fefa39efp-1},
    {0x1.9281f0721b315p-58, -0x1.62e42fefa39efp-1},
    {0x1.633631351b6ebp-58, -0x1.62e42fefa39efp-1},
    {0x1.39792499b1a24p-58, -0x1.62e42fefa39efp-1},
};

namespace
{
namespace hn = hwy::HWY_NAMESPACE;
namespace saturator = lanes::HWY_NAMESPACE;
// A tag capped at one double, whatever the width of the processor's vectors. Lane 0 is then the
// whole result, which is why GetLane is enough in the functions below.
const hn::CappedTag<double, 1> kOne;

// adaaStep on one value.
HWY_INLINE double adaaStepOne(double x, double before, double integral, double integralBefore)
{
    // The argument order matters: the two inputs first, new before old, then their integrals in
    // the same order. Exchanging just one of the pairs would turn the sign of a quotient of
    // differences.
    return hn::GetLane(saturator::adaaStep(kOne, hn::Set(kOne, x), hn::Set(kOne, before), hn::Set(kOne, integral),
                                           hn::Set(kOne, integralBefore)));
}
} // namespace

// Accuracy and accepted input range are those of the lane routine and not of std::exp. A change to
// that routine changes the results here and in the vector code together, which keeps a value
// computed alone consistent with one computed in a lane.
double exactMath::expOf(double x)
{
    return hn::GetLane(saturator::expOf(kOne, hn::Set(kOne, x)));
}

// As with expOf, the lane routine decides what happens at the edges of the range, so do not count
// on the behaviour of std::log for zero or negative input.
double exactMath::logOf(double x)
{
    return hn::GetLane(saturator::logOf(kOne, hn::Set(kOne, x)));
}

double exactMath::tanhOf(double x)
{
    return hn::GetLane(saturator::tanhOf(kOne, hn::Set(kOne, x)));
}

// An antiderivative of tanh is log(cosh v), which equals |v| + log(1 + exp(-2|v|)) - ln 2. That
// form stays finite where cosh itself would overflow, and its last two terms are the second column
// of the table above. For v = 1, row 16 holds about -0.5662, which gives 1 - 0.5662 = 0.4338.
double tanhIntegral(double v)
{
    return hn::GetLane(saturator::tanhIntegralOf(kOne, hn::Set(kOne, v)));
}

// First-order antiderivative antialiasing: the output is the mean of tanh over the stretch between
// the previous input and this one, taken as the difference of the integrals divided by the
// difference of the inputs. A step from 0 to 1 gives about 0.434, where plain tanh would give
// 0.762. Because each result depends on the input before it, every signal needs its own object and
// its samples must arrive in order.
double AdaaTanh::process(double x)
{
    double y;
    // For nearly equal inputs the quotient would divide one tiny difference by another and lose
    // its precision. The zeros passed here are placeholders, so this test must not admit a step
    // for which adaaStep would still read the integrals.
    if (std::abs(x - previous) < kAdaaStillStep)
        y = adaaStepOne(x, previous, 0.0, 0.0); // the integrals are not needed there
    else
    {
        // The previous input's integral is usually the one computed on the last call.
        const double before = previousIntegral();
        const double next = tanhIntegral(x);
        y = adaaStepOne(x, previous, next, before);
        // Stored together with the input it belongs to. The still branch updates neither, so after
        // a still step the pair describes an older input than previous, and integralOf is what
        // reveals this. The old integral has to be fetched before this line overwrites it.
        integral = next;
        integralOf = x;
    }
    // Both branches need this update, and it must come after them because they measure the step
    // from the old value.
    previous = x;
    return y;
}

// Coefficient c of a one-pole smoother, y += c * (x - y), for a cutoff in hertz. At 48 kHz a
// cutoff of 1000 Hz gives about 0.123, and 0 Hz gives 0, which holds the output still. The sample
// rate must be above zero.
double poleHz(double hz, double sampleRate)
{
    // The cutoff is capped just below half the sample rate, so the coefficient goes no higher than
    // about 0.954 however large hz is.
    return 1.0 - std::exp(-2.0 * std::numbers::pi * std::min(0.49 * sampleRate, hz) / sampleRate);
}

// Coefficient of a one-pole smoother with a time constant in seconds, for one step that stands for
// the given number of samples. One step of n samples covers the same distance as n single steps
// towards a fixed target, so the smoothing time does not depend on the block length. For 0.03 s,
// 48 samples and 48 kHz it is about 0.033. After one time constant about 63 percent of the way is
// done. Both seconds and sampleRate must be above zero.
double poleSeconds(double seconds, double sampleRate, double samples)
{
    return 1.0 - std::exp(-samples / (seconds * sampleRate));
}

// Reads a three-entry table at a fractional position, with straight lines between the entries.
// Positions outside 0 to 2 take the nearest end. With the table {0, 10, 30}, position 1.25 lies in
// the second segment and gives 10 + 20 * 0.25 = 15.
float lerp3(const float (&table)[3], float g)
{
    g = g > 0.0f ? std::min(g, 2.0f) : 0.0f; // a NaN position reads the first entry
    // Only segments 0 and 1 exist. Position 2 stays in segment 1 with a fraction of 1, so the read
    // of i + 1 does not pass the last entry.
    const int i = g >= 1.0f ? 1 : 0;
    return table[i] + (table[i + 1] - table[i]) * (g - static_cast<float>(i));
}

// Moves a smoothed choice index towards its target, where count is the number of samples this call
// covers. Store the result and pass it back as value on the next call.
float glideChoice(float value, float target, int count, double seconds, double sampleRate)
{
    // A negative value marks a glide that has no position yet, so it starts on the target and does
    // not sweep up from the first choice.
    if (value < 0.0f)
        return target;
    // The step limit is one whole choice per given time, so a move across two choices takes twice
    // as long as a move to the neighbour. For 480 samples at 48 kHz and 0.02 s the limit is 0.5,
    // which makes one choice two calls.
    return moveToward(value, target, static_cast<float>(count / (seconds * sampleRate)));
}

// Converts a position in quarter notes to a count of cycles, each lasting the given number of
// bars. At 6 quarters, with 4 quarters to the bar and 2 bars to the cycle, the result is 0.75. The
// count is not wrapped: it grows past 1 and is negative before the start of the song, so a caller
// that wants a phase must take the fraction.
double barCycles(double position, double barQuarters, double bars)
{
    // The floor of a quarter of a quarter note, one sixteenth, keeps a zero or negative bar length
    // from dividing by zero or running the cycle backwards.
    return position / std::max(barQuarters * bars, 0.25);
}

// Sets the limits and the averaging coefficient without touching the measured powers or the gains,
// so a running match continues from where it is. lower must not exceed upper, because std::clamp
// in beginCall() requires ordered bounds.
void LevelMatch::setup(float lower, float upper, float powerCoefficient)
{
    lowerBound = lower;
    upperBound = upper;
    coefficient = powerCoefficient;
}

// Starts at unity with both gains equal, so there is no gain change to cross at first. With the
// powers at zero, beginCall() holds that gain until some dry signal has been measured.
void LevelMatch::reset()
{
    dryPower = 0.0f;
    wetPower = 0.0f;
    oldGain = 1.0f;
    newGain = 1.0f;
}

// Works out the gain for the coming call from the powers measured so far, so the match follows the
// signal with a delay. Call it once per block: every further call takes another step of the glide
// and moves oldGain along.
void LevelMatch::beginCall()
{
    // Copied before the hold test, so that during silence both gains become equal and the level
    // stays constant. Otherwise the last change would be repeated on every silent block.
    oldGain = newGain;
    if (dryPower >= 1e-9f) // without input the gain holds
    {
        // The square root turns a ratio of powers into a gain on amplitude: dry 0.04 against wet
        // 0.01 gives 2, which is then held within the bounds. A wet power near zero skips the
        // division and asks for the upper bound.
        const float g = wetPower > 1e-12f ? std::clamp(std::sqrt(dryPower / wetPower), lowerBound, upperBound)
                                          : upperBound;
        // Covers only the fraction kGlide of the remaining distance, which softens jumps in the
        // measurement. The fraction applies per call and not per second, so longer blocks make the
        // match slower in time.
        newGain += kGlide * (g - newGain);
    }
}

// Returns a power of two that holds the delay with at least 8 samples to spare. One second at 48
// kHz needs 48008 samples and gives 65536. A need that is already a power of two is returned
// unchanged.
int delayLineLength(double seconds, double sampleRate)
{
    // Counted in long long so that the sum itself cannot overflow an int. The result is still an
    // int, so the need must not exceed 2 to the power 30, the last power of two that fits.
    const auto needed = static_cast<long long>(std::trunc(seconds * sampleRate)) + 8;
    int length = 4;
    while (length < needed)
        length *= 2;
    return length;
}

// Sets the size and fills the line with silence. This can allocate memory, so it belongs in setup
// and not in the processing of a block; clear() is the call for emptying a line that already has
// its size.
void DelayLine::prepare(int powerOfTwoLength)
{
    samples.assign(static_cast<std::size_t>(powerOfTwoLength), 0.0f);
    // With a power of two every low bit of the mask is set, so an index combined with it by a
    // bitwise and wraps round: for length 8 the mask is 7, index 8 becomes 0 and index -1 becomes
    // 7. A length of 6 would give mask 5, and slots 2 and 3 could not be reached.
    mask = powerOfTwoLength - 1;
    write = 0;
}

// Keeps length and mask, so no memory is allocated. The time taken grows with the length of the
// line, since every sample is overwritten.
void DelayLine::clear()
{
    std::fill(samples.begin(), samples.end(), 0.0f);
    write = 0;
}

} // namespace pln
