// The test build's replay of the fuzz targets: every seed and kept input of each target
// runs once under this build's sanitizers, as libFuzzer runs the files it is given, so
// that the test command needs no second (clang) build of the engine. The build compiles
// every fuzz/<name>_fuzzer.cpp into this program with its entry point renamed to
// FuzzTarget_<name>, and generates the table of them (fuzz/replay_targets.h).
//
//   test_fuzz                 every target, each in a child process of its own
//   test_fuzz NAME...         the targets named (name_table, not name_table_fuzzer)
//
// A target's inputs are the files under fuzz/corpus/NAME/, in name order. As libFuzzer
// given -timeout=30 -rss_limit_mb=2048: an input that runs longer than 30 seconds fails,
// and so does one after which the process has held more than 2048 MB at its peak; a
// single allocation of more is the sanitizer's to refuse (max_allocation_size_mb, which
// the test sets).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/replay_targets.h"

namespace {

constexpr unsigned kTimeoutSeconds = 30;
constexpr long kRssLimitKb = 2048L * 1024;

// The input that runs, for the timeout report (a signal handler may only write it).
char gCurrentInput[4096];

void OnTimeout(int)
{
    static const char kPrefix[] = "fuzz: timeout (30 s) on ";
    (void)!write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    (void)!write(STDERR_FILENO, gCurrentInput, strnlen(gCurrentInput, sizeof gCurrentInput));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(70);
}

const vellumite::fuzz::TReplayTarget* FindTarget(const std::string& aName)
{
    for (const auto& target : vellumite::fuzz::FuzzTargets()) {
        if (aName == target.Name) return &target;
    }
    return nullptr;
}

// Every input of one target in this process; 0 when all ran.
int RunTarget(const vellumite::fuzz::TReplayTarget& aTarget)
{
    namespace fs = std::filesystem;
    const fs::path seeds = fs::path(VELLUMITE_FUZZ_CORPUS) / aTarget.Name;
    std::vector<fs::path> inputs;
    std::error_code error;
    for (fs::recursive_directory_iterator it(seeds, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) inputs.push_back(it->path());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz: %s has no seeds in fuzz/corpus/%s\n", aTarget.Name, aTarget.Name);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    std::signal(SIGALRM, OnTimeout);
    for (const fs::path& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "fuzz: cannot read %s\n", path.c_str());
            return 1;
        }
        // A buffer of exactly the input's size, so that reading past it is reported.
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::snprintf(gCurrentInput, sizeof gCurrentInput, "%s", path.c_str());
        std::fprintf(stderr, "Running: %s\n", path.c_str());
        alarm(kTimeoutSeconds);
        aTarget.Run(data.get(), bytes.size());
        alarm(0);
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) == 0 && usage.ru_maxrss > kRssLimitKb) {
            std::fprintf(stderr, "fuzz: %s held %ld MB (limit 2048 MB)\n", path.c_str(), usage.ru_maxrss / 1024);
            return 1;
        }
    }
    std::printf("fuzz: %s replayed %zu inputs\n", aTarget.Name, inputs.size());
    return 0;
}

// Runs aTarget's inputs in a child process (a fork: this process is set up once, and
// what one target registers or leaves behind never reaches another); true when it
// ended well.
bool RunInChild(const vellumite::fuzz::TReplayTarget& aTarget)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fuzz: fork");
        return false;
    }
    if (child == 0) {
        // exit, not _exit: the leak check runs at exit.
        std::exit(RunTarget(aTarget));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (WIFSIGNALED(status)) std::fprintf(stderr, "fuzz: %s ended by signal %d\n", aTarget.Name, WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<const vellumite::fuzz::TReplayTarget*> targets;
    for (int i = 1; i < argc; ++i) {
        const auto* target = FindTarget(argv[i]);
        if (!target) {
            std::fprintf(stderr, "fuzz: no target %s\nusage: %s [NAME...]\n", argv[i], argv[0]);
            return 2;
        }
        targets.push_back(target);
    }
    if (targets.empty()) {
        for (const auto& target : vellumite::fuzz::FuzzTargets()) targets.push_back(&target);
    }
    std::vector<const char*> failed;
    for (const auto* target : targets) {
        if (!RunInChild(*target)) failed.push_back(target->Name);
    }
    if (!failed.empty()) {
        std::fprintf(stderr, "fuzz: failed:");
        for (const char* name : failed) std::fprintf(stderr, " %s", name);
        std::fprintf(stderr, "\n");
        return 1;
    }
    return 0;
}
