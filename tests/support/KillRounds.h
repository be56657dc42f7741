#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <functional>

// Kill tests: a write path runs in a child process and is killed with SIGKILL at a random moment, round after
// round, with a fixed seed. After each kill the test checks what was left: every transaction whole, everything the
// child reported saved still there. The child is a disabled test of the same program (run only when asked for):
//
//   TEST(KillChild, DISABLED_Accept) { ...open killChildFolder()...; killChildReady(); for (;;) { ...; killChildSaved(id); } }
//   TEST(X, Y) { runKillRounds("KillChild.DISABLED_Accept", folder, 30, 7, [&](const QStringList& saved) { ... }); }

// In the child: the folder the parent handed over.
QString killChildFolder();
// In the child: the database the parent handed over (runKillRoundsOn), opened; fails the child when it cannot be.
std::unique_ptr<platform::Database> killChildDatabase();
// In the child: the writes begin (the delay to the kill counts from here).
void killChildReady();
// In the child: one write was reported saved.
void killChildSaved(const QString& what);

// Runs the child test `rounds` times on the folder, each killed after a delay drawn from the seed (up to maxDelayMs
// after it was ready), and hands check what each round reported saved. Fails the running test when a child does
// not start.
void runKillRounds(const char* childTest, const QString& folder, int rounds, unsigned seed,
                   const std::function<void(const QStringList& saved)>& check, int maxDelayMs = 120);
// The same with a database the child opens with killChildDatabase(): an embedded one's folder, or a server's.
void runKillRoundsOn(const platform::DbConfig& database, const char* childTest, const QString& folder, int rounds,
                     unsigned seed, const std::function<void(const QStringList& saved)>& check, int maxDelayMs = 120);
