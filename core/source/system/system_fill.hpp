#pragma once
// A system object's settings: read into a new object, written back from a
// signed-on one. They need the system object, so they live with it rather
// than with the settings' class in the communications area.
class PiCoSystem;
class PiCoSystemConfig;

namespace tqz::system {

// Fills a new system object from its system's settings and mandates.
unsigned int fillFromSettings(PiCoSystemConfig& config, PiCoSystem* system);

// Writes a system object's settings: mode 0 adds a system not yet configured
// (6116 when it is), mode 1 writes everything.
unsigned int saveToSettings(PiCoSystemConfig& config, PiCoSystem* system, unsigned long mode,
                            const wchar_t* environment);

}  // namespace tqz::system
