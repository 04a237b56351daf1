#pragma once
// Names and key shapes shared by the files of the communications' settings.
#include "base/settings/config_types.hpp"
#include "base/settings/config_wide_arg.hpp"
#include "base/trace/PiSvTrcData.hpp"

namespace tqz::comm::scfg {

constexpr const wchar_t* kComponent = L"Communication";
// The pseudo-environment of the volatile section that lists connected systems.
constexpr const wchar_t* kConnectedSystems = L"Connected Systems";

constexpr TQZCF_SCOPE kScopeComponent = static_cast<TQZCF_SCOPE>(2);         // the component, all systems
constexpr TQZCF_SCOPE kScopeSystem = static_cast<TQZCF_SCOPE>(8);            // a system of an environment
constexpr TQZCF_SCOPE kScopeSystemComponent = static_cast<TQZCF_SCOPE>(10);  // the component below a system

using Wide = tqz::config::W;

// The communications trace object the settings code writes to.
inline PiSvTrcData& trace() { return dTraceCO; }

}  // namespace tqz::comm::scfg
