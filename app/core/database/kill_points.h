#pragma once

// Named points in the store's write path where a test can have the process killed outright,
// to see what a crash at that moment leaves in the file. Nothing happens unless the process
// was started with VARNEK_KILL_AT naming the point; the variable is read once, so a point
// costs one comparison of a cached empty text in a normal run.
//
//   VARNEK_KILL_AT=before-commit   the transaction's body ran, COMMIT was not issued
//   VARNEK_KILL_AT=after-commit    COMMIT returned, nothing after it ran

namespace varnek {

inline constexpr const char* kKillAtVariable = "VARNEK_KILL_AT";
// Written to standard error just before the kill, followed by the point's name and a line
// break, so the one who started the process can tell this death from any other.
inline constexpr const char* kKillPointMarker = "varnek: killed at point ";

namespace KillPoints {
inline constexpr const char* beforeCommit = "before-commit";
inline constexpr const char* afterCommit = "after-commit";
} // namespace KillPoints

// Kills the process with SIGKILL when VARNEK_KILL_AT names this point; otherwise returns.
void killPoint(const char* name);

} // namespace varnek
