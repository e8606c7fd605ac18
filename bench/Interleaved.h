// Benchmarks that time each case beside its baseline in the same rounds, so that a machine busy
// with other work slows both alike, and print the ratio their target is stated in.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct BenchCase {
    std::string name;
    std::function<void()> run;          // the timed work
    std::function<void()> prepare = {}; // untimed, before each run
};

enum class BenchClock {
    ThreadCpu, // the CPU time of this thread: what the work costs the event loop
    Wall,
};

// One untimed warm-up round, then `rounds` rounds each running every case once in turn; the
// median time of each case in milliseconds, printed as it goes.
std::vector<double> InterleavedMedians(const std::vector<BenchCase> &cases, int rounds,
                                       BenchClock clock = BenchClock::ThreadCpu);

double Median(std::vector<double> values);
double ThreadCpuMs();
double WallMs();

// Prints "<what>: <ratio> (target <= <target>): met" or "not met"; returns whether it is met.
bool ReportRatio(const std::string &what, double ratio, double target);

// The value of "--name=N" among the arguments, or `fallback`.
int IntArgument(int argc, char **argv, const std::string &name, int fallback);
std::string TextArgument(int argc, char **argv, const std::string &name,
                         const std::string &fallback);
