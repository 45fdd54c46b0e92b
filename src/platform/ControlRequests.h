#pragma once

// The requests a running copy answers on its control channel (ControlServer).
inline constexpr char StatusRequest[] = "status";
inline constexpr char ReloadRequest[] = "reload";
