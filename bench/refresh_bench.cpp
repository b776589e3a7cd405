// Cost of one pad-view refresh against a full-window redraw, on the display
// surface the program itself uses (set SDL_VIDEODRIVER=x11 under Xvfb for
// figures; the dummy driver only proves the benchmark still runs).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "image_set.h"
#include "pad_state.h"
#include "pad_view.h"

namespace {

constexpr int VIEW_WIDTH = 293;
constexpr int VIEW_HEIGHT = 196;
constexpr int VIEW_DEPTH = 24;

constexpr const char* REFRESH_NONE = "RefreshPadView/no_flags";
constexpr const char* REFRESH_ALL = "RefreshPadView/all_flags";
constexpr const char* FULL_REDRAW = "FullWindowRedraw";

SDL_Surface* screen = nullptr;

void SetAllFlags(int value)
{
    for (int& flag : padState.direction)
        flag = value;
    for (int& flag : padState.button)
        flag = value;
}

std::vector<Uint8> ScreenPixels()
{
    SDL_LockSurface(screen);
    const auto* first = static_cast<const Uint8*>(screen->pixels);
    std::vector<Uint8> copy(first, first + static_cast<size_t>(screen->pitch) * screen->h);
    SDL_UnlockSurface(screen);
    return copy;
}

// A refresh that leaves the window unchanged when every flag is set means the
// pictures or the surface are broken, and the figures would mean nothing.
bool MarksAreDrawn()
{
    SetAllFlags(0);
    RefreshPadView(screen);
    const std::vector<Uint8> bare = ScreenPixels();
    SetAllFlags(1);
    RefreshPadView(screen);
    const std::vector<Uint8> marked = ScreenPixels();
    SetAllFlags(0);
    RefreshPadView(screen);
    return bare != marked && ScreenPixels() == bare;
}

void BM_RefreshPadView(benchmark::State& state, int flags)
{
    SetAllFlags(flags);
    for (auto _ : state)
        RefreshPadView(screen);
    SetAllFlags(0);
    state.SetItemsProcessed(state.iterations());
}

// The reference: what a frame costs when the whole picture is drawn and flipped.
void BM_FullWindowRedraw(benchmark::State& state)
{
    for (auto _ : state) {
        SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
        SDL_Flip(screen);
    }
    state.SetItemsProcessed(state.iterations());
}

// A run that stopped with an error: Benchmark 1.7 (Debian 12) marks it in Run::error_occurred,
// 1.8 and later (Debian 13 has 1.9) in Run::skipped, which also counts a skip.
template <typename R>
auto RunFailed(const R& run, int) -> decltype(bool(run.error_occurred))
{
    return run.error_occurred;
}

template <typename R>
bool RunFailed(const R& run, long)
{
    return static_cast<int>(run.skipped) != 0;
}

// Prints as the console reporter does, and keeps each benchmark's time so the
// ratio comes from this one run: the median of its repetitions, or the median
// aggregate when only aggregates are reported.
struct RatioReporter : benchmark::ConsoleReporter {
    using ConsoleReporter::ConsoleReporter;

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> medians;
    bool failed = false;

    void ReportRuns(const std::vector<Run>& report) override
    {
        ConsoleReporter::ReportRuns(report);
        for (const Run& run : report) {
            if (RunFailed(run, 0))
                failed = true;
            else if (run.run_type == Run::RT_Iteration)
                times[run.run_name.str()].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool RunTime(const RatioReporter& reporter, const std::string& name, double& value)
{
    const auto median = reporter.medians.find(name);
    if (median != reporter.medians.end()) {
        value = median->second;
        return true;
    }
    const auto runs = reporter.times.find(name);
    if (runs == reporter.times.end() || runs->second.empty())
        return false;
    value = Median(runs->second);
    return true;
}

void PrintRatios(const RatioReporter& reporter)
{
    double reference = 0;
    if (!RunTime(reporter, FULL_REDRAW, reference) || reference <= 0)
        return;
    for (const char* name : {REFRESH_NONE, REFRESH_ALL}) {
        double refresh = 0;
        if (RunTime(reporter, name, refresh))
            std::printf("%s / %s = %.1f %% (real time)\n", name, FULL_REDRAW, 100.0 * refresh / reference);
    }
}

bool OpenDisplay()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    screen = SDL_SetVideoMode(VIEW_WIDTH, VIEW_HEIGHT, VIEW_DEPTH, SDL_ANYFORMAT);
    if (screen == nullptr) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!OpenDisplay()) {
        SDL_Quit();
        return 1;
    }

    const std::string dataDir = PADWATCH_DATA_DIR;
    std::string paths[IMAGE_COUNT];
    const char* files[IMAGE_COUNT + 1] = {};
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        paths[i] = dataDir + "/" + imageFiles[i];
        files[i] = paths[i].c_str();
    }
    if (LoadImageSet(files, images) < 0) {
        std::fprintf(stderr, "can't load the pictures from %s\n", dataDir.c_str());
        SDL_Quit();
        return 1;
    }
    SDL_BlitSurface(images[IMAGE_PAD], nullptr, screen, nullptr);
    SDL_Flip(screen);

    int status = 0;
    char driver[64] = "?";
    SDL_VideoDriverName(driver, sizeof driver);
    if (!MarksAreDrawn()) {
        std::fprintf(stderr, "the refresh draws no marks on the %s surface\n", driver);
        status = 1;
    } else {
        benchmark::AddCustomContext("video_driver", driver);
        benchmark::AddCustomContext("screen_bpp", std::to_string(screen->format->BitsPerPixel));
        benchmark::RegisterBenchmark(REFRESH_NONE, BM_RefreshPadView, 0);
        benchmark::RegisterBenchmark(REFRESH_ALL, BM_RefreshPadView, 1);
        benchmark::RegisterBenchmark(FULL_REDRAW, BM_FullWindowRedraw);

        // A reporter of one's own ignores --benchmark_color; colour only on a terminal.
        RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                     : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter);
        if (reporter.failed)
            status = 1;
    }

    FreeImageSet(files, images);
    SDL_Quit();
    return status;
}
