// Particle plists: what loads runs a few frames of emission.
#include "engine/base/Ref.h"
#include "engine/nodes/ParticleSystem.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string path = fuzz::scratchFile("fuzz_particles.plist", fuzz::asText(data, size));
    if (eng::ParticleSystem* system = eng::ParticleSystem::create(path)) {
        // A fixed seed lets a failing input replay the same way.
        system->setRandomSeed(7);
        for (int frame = 0; frame < 4; ++frame) system->update(1.f / 30.f);
    }
    // Releases what this input left in the pool, so objects do not pile up over a long run.
    eng::AutoreleasePool::instance().drain();
    return 0;
}
