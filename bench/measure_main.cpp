// Runs the monitor once in a real window on its own Xvfb and prints one line
// of figures, from /proc and from the kit's trace (vpad_preload, with bench_preload's lines).
//
//   padwatch_measure [options] -- <command> [args...]
//     --mode cpu|latency   cpu: sample CPU and memory over a window of the run, then
//                          SIGTERM; latency: wait for the preload to end the run
//     --seconds N          length of the cpu window (default 10)
//     --warmup-ms N        time from start to the cpu window (default 1500)
//     --timeout S          latency runs: give up after S seconds (default 120)
//     --workdir DIR        working directory of the command
//     --log FILE           the trace (VPAD_TRACE); the command's stderr goes to FILE.stderr
//     --env NAME=VALUE     set for the command (repeatable)
//     --unset NAME         removed for the command (repeatable)
//     --latency-out FILE   per-change times in ms: to update, to X server, to poll
//     --label TEXT         first field of the output line
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "clock_ns.h"
#include "run_stats.h"
#include "testkit_files.h"
#include "testkit_process.h"

namespace {

constexpr double NS_PER_US = 1e3;
constexpr double NS_PER_MS = 1e6;
constexpr double NS_PER_S = 1e9;
constexpr int EXIT_WAIT_MS = 10000;

struct Options {
    std::string mode = "cpu";
    double seconds = 10;
    long warmupMs = 1500;
    long timeoutS = 120;
    std::string workdir = ".";
    std::string log;
    std::vector<std::string> env;
    std::vector<std::string> unset;
    std::string latencyOut;
    std::string label = "run";
    std::vector<std::string> command;
};

void SleepUntil(long long ns)
{
    timespec at{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "missing value for %s\n", arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--mode")
            options.mode = value;
        else if (arg == "--seconds")
            options.seconds = std::atof(value.c_str());
        else if (arg == "--warmup-ms")
            options.warmupMs = std::atol(value.c_str());
        else if (arg == "--timeout")
            options.timeoutS = std::atol(value.c_str());
        else if (arg == "--workdir")
            options.workdir = value;
        else if (arg == "--log")
            options.log = value;
        else if (arg == "--env")
            options.env.push_back(value);
        else if (arg == "--unset")
            options.unset.push_back(value);
        else if (arg == "--latency-out")
            options.latencyOut = value;
        else if (arg == "--label")
            options.label = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (options.command.empty() || options.log.empty() || (options.mode != "cpu" && options.mode != "latency")) {
        std::fprintf(stderr, "usage: padwatch_measure --log FILE [--mode cpu|latency] [options] -- command...\n");
        return false;
    }
    return true;
}

// CPU time of every live thread, in ns (schedstat's first field).
long long CpuNs(pid_t pid)
{
    long long total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        long long ns = 0;
        std::istringstream(ReadFile(dir + "/" + entry->d_name + "/schedstat")) >> ns;
        total += ns;
    }
    closedir(tasks);
    return total;
}

// utime + stime of the whole process from /proc/<pid>/stat, in ns.
long long StatCpuNs(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14)
            utime = std::atoll(field.c_str());
        if (n == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return (utime + stime) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

long StatusKb(pid_t pid, const char* key)
{
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    }
    return -1;
}

pid_t StartMonitor(const Options& options, const std::string& display)
{
    std::vector<std::pair<std::string, std::string>> set;
    for (const std::string& pair : options.env) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos)
            set.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }
    set.emplace_back("DISPLAY", display);
    set.emplace_back("VPAD_TRACE", options.log);
    ChildSpec child;
    child.argv = options.command;
    child.env = EnvironmentWith(set, options.unset);
    child.workDir = options.workdir;
    // The monitor's report, kept beside the log for when a run goes wrong.
    const int report = open((options.log + ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child.err = report;
    const pid_t pid = StartChild(child);
    if (report >= 0)
        close(report);
    return pid;
}

// Waits up to ms for the child; its status, 128 + the signal that ended it, or -1 when it had to be killed.
int WaitMonitor(pid_t pid, long ms, rusage& usage)
{
    const ChildEnd end = WaitChild(pid, ms / 1000.0, &usage);
    if (end.killed)
        return -1;
    return end.signal != 0 ? 128 + end.signal : end.exitStatus;
}

struct Sample {
    long long at = 0;
    long long monitor = 0;
    long long monitorStat = 0;
    long long server = 0;
};

Sample TakeSample(pid_t monitor, pid_t server)
{
    Sample sample;
    sample.at = NowNs();
    sample.monitor = CpuNs(monitor);
    sample.monitorStat = StatCpuNs(monitor);
    sample.server = CpuNs(server);
    return sample;
}

double Percent(long long cpu, long long wall)
{
    return wall > 0 ? 100.0 * static_cast<double>(cpu) / static_cast<double>(wall) : 0;
}

// The first frame is the flip of the whole picture; the first refresh follows it
// (a flip may update through SDL_UpdateRects itself, so look past its end).
void PrintStart(const std::vector<TraceRecord>& trace, long long started)
{
    long long flipEnd = -1;
    for (const TraceRecord& record : trace) {
        if (record.kind == TraceKind::Flip) {
            flipEnd = record.ns + record.tookNs;
            break;
        }
    }
    const long long update = flipEnd >= 0 ? FirstAtOrAfter(trace, TraceKind::Update, flipEnd) : -1;
    const long long upload = flipEnd >= 0 ? FirstAtOrAfter(trace, TraceKind::XPut, started) : -1;
    auto ms = [&](long long at) { return at >= 0 ? (at - started) / NS_PER_MS : -1.0; };
    std::printf(" start_to_flip_ms=%.1f start_to_first_upload_ms=%.1f start_to_first_refresh_ms=%.1f",
                ms(flipEnd), ms(upload), ms(update));
}

void PrintLatency(const std::vector<TraceRecord>& trace, const std::string& outPath)
{
    const LatencyReport report = MatchChanges(trace);
    std::vector<double> toUpdate, toServer;
    long nextFrame = 0, noUpload = 0;
    for (const ChangeTimes& change : report.changes) {
        toUpdate.push_back(change.toUpdateMs);
        if (change.toServerMs >= 0)
            toServer.push_back(change.toServerMs);
        else
            ++noUpload;
        nextFrame += change.nextFrame ? 1 : 0;
    }
    std::printf(" changes=%zu unmatched=%ld next_frame=%ld no_upload=%ld", report.changes.size(), report.unmatched,
                nextFrame, noUpload);
    std::printf(" update_median_ms=%.2f update_p99_ms=%.2f update_max_ms=%.2f", Percentile(toUpdate, 50),
                Percentile(toUpdate, 99), Percentile(toUpdate, 100));
    std::printf(" server_median_ms=%.2f server_p99_ms=%.2f server_max_ms=%.2f", Percentile(toServer, 50),
                Percentile(toServer, 99), Percentile(toServer, 100));
    if (!outPath.empty()) {
        std::ofstream out(outPath);
        for (const ChangeTimes& change : report.changes)
            out << change.toUpdateMs << ' ' << change.toServerMs << ' ' << change.toPollMs << '\n';
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;

    XServer server;
    std::string error;
    if (!StartXServer(server, error, "1024x768x24")) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", error.c_str());
        return 1;
    }

    const long long started = NowNs();
    const pid_t monitor = StartMonitor(options, server.display);
    rusage usage{};
    int status = 0;
    Sample first, last;
    long hwmKb = -1;
    if (options.mode == "cpu") {
        SleepUntil(started + options.warmupMs * 1000000LL);
        first = TakeSample(monitor, server.pid);
        SleepUntil(first.at + static_cast<long long>(options.seconds * NS_PER_S));
        last = TakeSample(monitor, server.pid);
        hwmKb = StatusKb(monitor, "VmHWM:");
        kill(monitor, SIGTERM);
        status = WaitMonitor(monitor, EXIT_WAIT_MS, usage);
    } else {
        status = WaitMonitor(monitor, options.timeoutS * 1000L, usage);
    }
    StopXServer(server);

    const std::vector<TraceRecord> trace = ReadRunTrace(ReadFile(options.log));
    // SDL's reason when the monitor failed to start, and what went wrong in the preloads.
    for (const TraceRecord& record : trace) {
        if (record.kind == TraceKind::Error)
            std::fprintf(stderr, "%s: trace: error %s\n", options.label.c_str(), record.rest.c_str());
    }
    const std::string timing = TimingProblem(trace);
    if (!timing.empty())
        std::fprintf(stderr, "%s: trace: %s\n", options.label.c_str(), timing.c_str());
    std::printf("label=%s exit=%d", options.label.c_str(), status);
    PrintStart(trace, started);
    if (options.mode == "cpu") {
        const long long wall = last.at - first.at;
        const double monitorPct = Percent(last.monitor - first.monitor, wall);
        const double serverPct = Percent(last.server - first.server, wall);
        const long frames = CountBetween(trace, TraceKind::Frame, first.at, last.at);
        const double usPerFrame = frames > 0 ? (last.monitor - first.monitor) / NS_PER_US / frames : 0;
        std::printf(" seconds=%.1f monitor_cpu_pct=%.2f monitor_cpu_pct_stat=%.2f xserver_cpu_pct=%.2f"
                    " total_cpu_pct=%.2f vmhwm_kb=%ld maxrss_kb=%ld fps=%.1f monitor_us_per_frame=%.1f",
                    wall / NS_PER_S, monitorPct, Percent(last.monitorStat - first.monitorStat, wall), serverPct,
                    monitorPct + serverPct, hwmKb, usage.ru_maxrss, frames / (wall / NS_PER_S), usPerFrame);
    } else {
        PrintLatency(trace, options.latencyOut);
    }
    std::printf("\n");
    return status == 0 && timing.empty() ? 0 : 1;
}
