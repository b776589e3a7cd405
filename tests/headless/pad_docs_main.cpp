// docs/pads.md's pad rows and gallery and the pictures in docs/pads/, from runs of every pad
// profile; scripts/refresh-pads.sh runs it once on each SDL 1.2 library, then writes:
//   pad_docs measure <file>    every profile on the SDL 1.2 this runs on, what it showed into <file>
//   pad_docs write <file>...   docs/pads.md and docs/pads/ from those runs
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "expected_view.h"
#include "pad_docs.h"
#include "pad_gallery.h"
#include "pad_observe.h"
#include "testkit.h"

namespace {

int Measure(const std::string& path)
{
    LibraryRun run;
    run.library = RuntimeColumn();
    run.sdl2 = OnClassicSdl() ? "" : LoadedSdl2Version();
    bool failed = false;
    for (const std::string& stem : ProfileStems(PADS_DIR)) {
        ObservedProfile pad;
        std::string error;
        if (!ObserveProfile(PADS_DIR, stem, pad, error)) {
            std::cerr << "pad_docs: " << stem << " on " << run.library << ": " << error << "\n";
            failed = true;
            continue;
        }
        run.pads.push_back({stem, pad.labels.title, Describe(pad.seen.row), LitBy(pad.seen, pad.labels)});
    }
    if (failed)
        return 1;
    if (!WriteFile(path, LibraryRunText(run))) {
        std::cerr << "pad_docs: can't write " << path << "\n";
        return 1;
    }
    std::cout << "pad_docs: " << run.pads.size() << " pads run on " << LoadedSdlChain() << "\n";
    return 0;
}

// Through a temporary file beside it, so a failed write leaves the page as it was.
bool Replace(const std::string& path, const std::string& text)
{
    const std::string temporary = path + "." + std::to_string(getpid()) + ".part";
    if (WriteFile(temporary, text) && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

// A picture is drawn anew where its labels or size differ from the run's; its text follows the
// installed fonts, and another machine's fonts are no reason to change it.
bool WritePictures(const std::vector<LibraryRun>& runs)
{
    RgbaPicture window;
    if (!ComposeExpectedView(EveryMarkOn(), window)) {
        std::cerr << "pad_docs: no window picture from " << PictureDataDir() << "\n";
        return false;
    }
    const std::string folder = std::string(SOURCE_DIR) + "/docs/pads";
    std::set<std::string> stems;
    for (const PadRun& pad : runs.front().pads) {
        stems.insert(pad.stem);
        const std::string path = folder + "/" + pad.stem + ".png";
        GalleryFile committed;
        GalleryNote note;
        std::string error;
        const bool have = ReadGalleryFile(path, committed, error);
        if (!have || !ParseGalleryNote(committed.note, note, error))
            note = {};
        note.stem = pad.stem;
        note.title = pad.title;
        for (const LibraryRun& run : runs)
            for (const PadRun& theirs : run.pads)
                if (theirs.stem == pad.stem)
                    note.runtimes[run.library] = theirs.markers;
        if (have && committed.note == GalleryNoteText(note) && committed.width == GALLERY_WIDTH &&
            committed.height == GALLERY_HEIGHT)
            continue;
        if (!WriteGalleryPicture(path, window, note, error)) {
            std::cerr << "pad_docs: " << error << "\n";
            return false;
        }
        std::cout << "docs/pads/" << pad.stem << ".png drawn\n";
    }
    // A picture of a pad that has no profile any more.
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0 &&
                stems.count(file.substr(0, file.size() - 4)) == 0 && std::remove((folder + "/" + file).c_str()) == 0)
                std::cout << "docs/pads/" << file << " removed: no profile has that name\n";
        }
        closedir(dir);
    }
    return true;
}

int Write(const std::vector<std::string>& paths)
{
    std::vector<LibraryRun> runs;
    for (const std::string& path : paths) {
        std::string text;
        std::string error;
        runs.emplace_back();
        if (!ReadFile(path, text) || !ParseLibraryRun(text, runs.back(), error)) {
            std::cerr << "pad_docs: " << path << ": " << (error.empty() ? "can't be read" : error) << "\n";
            return 1;
        }
    }
    const std::string docPath = std::string(SOURCE_DIR) + "/docs/pads.md";
    std::string doc;
    std::string page;
    std::string error;
    if (!ReadFile(docPath, doc) || !RewritePadDocs(doc, runs, page, error)) {
        std::cerr << "pad_docs: docs/pads.md: " << (error.empty() ? "can't be read" : error) << "\n";
        return 1;
    }
    if (!WritePictures(runs))
        return 1;
    if (page == doc) {
        std::cout << "docs/pads.md: its pad rows and gallery hold already\n";
    } else if (Replace(docPath, page)) {
        std::cout << "docs/pads.md: pad rows and gallery written\n";
    } else {
        std::cerr << "pad_docs: can't write " << docPath << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "measure" && argc == 3)
        return Measure(argv[2]);
    if (mode == "write" && argc > 2)
        return Write(std::vector<std::string>(argv + 2, argv + argc));
    std::cerr << "usage: pad_docs measure <file> | pad_docs write <file>...\n";
    return 64;
}
