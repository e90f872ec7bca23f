#pragma once
// Runs a program as a whole process and measures it from outside: the wall time from its
// start to its end, and the processor time (user and system) from the kernel's own
// accounting of the process (wait4). Benchmarks that time a whole child of ours beside a
// peer program use it for both sides.

#include <QString>
#include <QStringList>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vellumite::bench {

struct TProcessTimes {
    double Wall = -1;
    double Cpu = -1;
};

// The wall and processor time in seconds of one run of aProgram; negative when it cannot
// start or does not end with 0. What it prints goes to aStdout (a file the caller may read
// afterwards), its messages nowhere.
inline TProcessTimes RunProcess(const QString& aProgram, const QStringList& aArguments,
                                const char* aStdout = "/dev/null")
{
    std::vector<std::string> args{aProgram.toStdString()};
    for (const QString& a : aArguments) args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, aStdout, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    TProcessTimes times;
    times.Wall = std::chrono::duration<double>(end - start).count();
    times.Cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return times;
}

// Both sides' times over rounds that alternate ours and a peer's, with the per-round
// ratios ours / theirs.
struct TAlternatedTimes {
    std::vector<double> OursWall, TheirWall, WallRatios, OursCpu, TheirCpu, CpuRatios;

    void Add(const TProcessTimes& aOurs, const TProcessTimes& aTheirs)
    {
        OursWall.push_back(aOurs.Wall);
        TheirWall.push_back(aTheirs.Wall);
        WallRatios.push_back(aOurs.Wall / aTheirs.Wall);
        OursCpu.push_back(aOurs.Cpu);
        TheirCpu.push_back(aTheirs.Cpu);
        CpuRatios.push_back(aOurs.Cpu / aTheirs.Cpu);
    }
};

} // namespace vellumite::bench
