#pragma once

// Runs one store operation in a child process that is killed at a named point of the
// store's write path (see core/database/kill_points.h), so that the parent can open the
// file afterwards and see what a crash at that moment leaves.
//
// The child is this test runner again (/proc/self/exe), started with a filter that selects
// a single child-mode case, the operation's name, the folders and store file to use, and
// VARNEK_KILL_AT naming the point. The test that uses it keeps a table of its operations
// and declares the child-mode case beside it:
//
//   const testing::ChildOperations kOperations = {
//       {"add-two-notes", [](const std::shared_ptr<AppDatabase>& db) { ...a transaction... }},
//   };
//
//   TEST(NotesKillChildMode, Run)
//   {
//       if (!testing::inKilledChild())
//           GTEST_SKIP() << "only runs inside a child started by runKilledChild";
//       testing::runChildOperation(kOperations);
//   }
//
//   TestShop shop;
//   const ChildRun run = runKilledChild({.childCase = "NotesKillChildMode.Run",
//       .operation = "add-two-notes", .killAt = KillPoints::beforeCommit,
//       .root = shop.root(), .storeFileName = shop.storeFileName()});
//   EXPECT_EQ(run.end, ChildEnd::killedAtPoint) << run.describe();
//   shop.reopen();
//
// Child-mode cases are kept out of the suite by their name: every test suite whose name
// ends in "ChildMode" is left out when ctest lists the runner's cases (the discovery's
// filter in tests/CMakeLists.txt), so they never show up as tests, skipped or otherwise.
// Run by hand without a filter, the runner does reach them, and they skip themselves
// because the child's variables are not set.

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace varnek {
class AppDatabase;
}

namespace varnek::testing {

// A store operation by name; it runs on the child's own handle over the parent's file and
// may wait for its tasks (QCoro::waitFor).
using ChildOperation = std::function<void(const std::shared_ptr<AppDatabase>&)>;
using ChildOperations = std::map<QString, ChildOperation>;

struct KilledChildRequest
{
    QString childCase;     // "SuiteChildMode.Case", the case that calls runChildOperation
    QString operation;     // a key of that case's operations
    QString killAt;        // the point's name, as kill_points.h spells it
    QString root;          // the temporary folders the parent's store lives in
    QString storeFileName; // the store file in their support folder
    int timeoutMs = 60000; // past this the child is killed and the run reported as hung
};

enum class ChildEnd {
    killedAtPoint, // died by SIGKILL at the named point
    finished,      // ran the operation to its end without reaching the point
    failed,        // anything else: a failed operation, another signal, a wrong case
    hung,          // did not end within the time allowed
};

struct ChildRun
{
    ChildEnd end = ChildEnd::failed;
    int exitCode = -1; // when it exited
    int signal = 0;    // when a signal ended it
    QString output;    // what it wrote to standard output and error

    // One line for a failed expectation, the child's output after it.
    QString describe() const;
};

// Starts the child, waits for it and says how it ended.
ChildRun runKilledChild(const KilledChildRequest& request);

// True inside a child started by runKilledChild.
bool inKilledChild();

// The child's side: opens the parent's store as the program does, runs the named
// operation, closes the store and marks the end in its output. A missing operation or
// a failing one fails the case.
void runChildOperation(const ChildOperations& operations);

} // namespace varnek::testing
