// The end-to-end tests' eyes: screenshots of the X screen and the counts the
// tests poll for, in one small program. A look at the screen used to take an
// ImageMagick screenshot and two or three ImageMagick runs, a quarter of a
// CPU-second; on a loaded machine that slowed the very games being watched.
//
//   screen_probe shot OUT X Y W H        the WxH rectangle at (X,Y) of the
//                                        screen, sampled to 640x480 when it is
//                                        another size (a scaled full screen)
//   screen_probe window-shot OUT WID X Y the 640x480 picture of window WID,
//                                        or at (X,Y) once the window has gone;
//                                        prints where it stood: "X Y"
//   screen_probe root OUT                the whole screen
//   screen_probe diff A B FUZZ [GEOM]    prints how many pixels differ
//   screen_probe count IMG GEOM COLOUR FUZZ   prints how many pixels have the
//                                        colour, e.g. rgb(255,255,255)
//   screen_probe crop IN GEOM OUT
//   screen_probe record DIR GAP KEEP     the whole screen every GAP seconds,
//                                        the latest KEEP kept in memory until
//                                        DIR/stop appears, then written to DIR
//                                        as 000000.ppm on, oldest first
//   screen_probe serve                   the commands but record from standard
//                                        input, a line each with its words
//                                        between tabs, each answered by a line:
//                                        what it prints, "ok", or "error: why"
//
// A test polls through one serving probe: a new process and X connection
// for each look cost ten times the look.
//
// Images are binary PPM files. GEOM is WxH+X+Y, cut to the image. FUZZ is a
// share of full scale ("2%" or "0"), counted as ImageMagick counts it, so the
// tests' tolerances keep their meaning: two pixels differ when a channel
// differs by more, a pixel has a colour when their RMS distance over the
// channels is at most that. Exit status 2 on any failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// By its path from here: the installed game's test builds this program alone
// from the source tree, with no include directory of the game's.
#include "../../src/game/playfield.h"

namespace {

constexpr int gameWidth = playfieldWidth;
constexpr int gameHeight = playfieldHeight;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    unsigned char* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

int toInt(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') fail("not a number: " + text);
    return static_cast<int>(value);
}

// --- PPM files ------------------------------------------------------------

int readHeaderNumber(FILE* file) {
    int c = std::fgetc(file);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(file);
        c = std::fgetc(file);
    }
    int value = 0;
    bool any = false;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        any = true;
        c = std::fgetc(file);
    }
    if (!any) return -1;
    return value;  // the one whitespace after it is consumed
}

Image readPpm(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) fail("cannot open " + path);
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    Image image;
    if (std::fgetc(file) != 'P' || std::fgetc(file) != '6') fail(path + " is not a binary PPM");
    image.width = readHeaderNumber(file);
    image.height = readHeaderNumber(file);
    int maxValue = readHeaderNumber(file);
    if (image.width <= 0 || image.height <= 0 || (maxValue != 255 && maxValue != 65535))
        fail("unreadable PPM header in " + path);
    size_t samples = static_cast<size_t>(image.width) * image.height * 3;
    image.rgb.resize(samples);
    if (maxValue == 255) {
        if (std::fread(image.rgb.data(), 1, samples, file) != samples) fail(path + " is cut short");
    } else {
        std::vector<unsigned char> wide(samples * 2);
        if (std::fread(wide.data(), 1, wide.size(), file) != wide.size()) fail(path + " is cut short");
        for (size_t i = 0; i < samples; ++i) image.rgb[i] = wide[2 * i];
    }
    return image;
}

// Written under another name and renamed: a test never reads half a file.
void writePpm(const Image& image, const std::string& path) {
    std::string partial = path + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) fail("cannot write " + partial);
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    bool written = std::fwrite(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0)
        fail("cannot write " + path);
}

// --- regions, colours, fuzz -----------------------------------------------

Area parseGeometry(const std::string& text, const Image& image) {
    Area region;
    if (std::sscanf(text.c_str(), "%dx%d+%d+%d", &region.width, &region.height, &region.x, &region.y) != 4)
        fail("not a geometry: " + text);
    int right = std::min(region.x + region.width, image.width);
    int bottom = std::min(region.y + region.height, image.height);
    region.x = std::max(region.x, 0);
    region.y = std::max(region.y, 0);
    region.width = std::max(right - region.x, 0);
    region.height = std::max(bottom - region.y, 0);
    return region;
}

Area wholeOf(const Image& image) { return {0, 0, image.width, image.height}; }

// In 8-bit units. ImageMagick's least fuzz, a fraction of its 16-bit step,
// still tells any two 8-bit values apart.
double fuzzLimit(const std::string& text) {
    double share = std::strtod(text.c_str(), nullptr);
    if (!text.empty() && text.back() == '%') share /= 100.0;
    constexpr double leastFuzz = 255.0 * 0.7071 / 65535.0;
    return std::max(share * 255.0, leastFuzz);
}

bool pixelsDiffer(const unsigned char* a, const unsigned char* b, double limit) {
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(double(a[channel]) - double(b[channel])) > limit) return true;
    return false;
}

bool hasColour(const unsigned char* pixel, const unsigned char* colour, double limit) {
    double sum = 0;
    for (int channel = 0; channel < 3; ++channel) {
        double delta = double(pixel[channel]) - double(colour[channel]);
        sum += delta * delta;
    }
    return sum / 3 <= limit * limit;
}

void parseColour(const std::string& text, unsigned char colour[3]) {
    int r, g, b;
    if (std::sscanf(text.c_str(), "rgb(%d,%d,%d)", &r, &g, &b) != 3) fail("not a colour: " + text);
    colour[0] = static_cast<unsigned char>(r);
    colour[1] = static_cast<unsigned char>(g);
    colour[2] = static_cast<unsigned char>(b);
}

Image crop(const Image& image, const Area& region) {
    Image part;
    part.width = region.width;
    part.height = region.height;
    part.rgb.resize(static_cast<size_t>(part.width) * part.height * 3);
    for (int y = 0; y < part.height; ++y)
        std::memcpy(part.at(0, y), image.at(region.x, region.y + y), static_cast<size_t>(part.width) * 3);
    return part;
}

// Nearest-pixel sampling from each target pixel's centre, as -sample does.
Image sample(const Image& image, int width, int height) {
    Image out;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        int sourceY = static_cast<int>((y + 0.5) * image.height / height);
        for (int x = 0; x < width; ++x) {
            int sourceX = static_cast<int>((x + 0.5) * image.width / width);
            std::memcpy(out.at(x, y), image.at(sourceX, sourceY), 3);
        }
    }
    return out;
}

// --- the X screen ---------------------------------------------------------

// Xlib calls these from C: they end the process rather than throw.
[[noreturn]] void endOnX(const std::string& why) {
    std::fprintf(stderr, "screen_probe: %s\n", why.c_str());
    std::exit(2);
}

int onXError(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    endOnX(std::string("X error: ") + text);
}

int onXIoError(Display*) { endOnX("the X server has gone"); }

bool xRequestFailed = false;
int noteXError(Display*, XErrorEvent*) {
    xRequestFailed = true;
    return 0;
}

struct XScreen {
    Display* display;
    Window root;
    int width, height;

    XScreen() {
        display = XOpenDisplay(nullptr);
        if (!display) fail("cannot open the X display");
        XSetErrorHandler(onXError);
        XSetIOErrorHandler(onXIoError);
        root = DefaultRootWindow(display);
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
    }
    ~XScreen() { XCloseDisplay(display); }

    static int shift(unsigned long mask) {
        int bits = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++bits;
        }
        return bits;
    }

    // What shows in the rectangle; the part off the screen is black.
    Image grab(int x, int y, int w, int h) const {
        Image image;
        image.width = w;
        image.height = h;
        image.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
        int left = std::max(x, 0), top = std::max(y, 0);
        int right = std::min(x + w, width), bottom = std::min(y + h, height);
        if (right <= left || bottom <= top) return image;
        XImage* shot = XGetImage(display, root, left, top, right - left, bottom - top, AllPlanes, ZPixmap);
        if (!shot) fail("cannot read the screen");
        int redShift = shift(shot->red_mask), greenShift = shift(shot->green_mask),
            blueShift = shift(shot->blue_mask);
        // Xvfb's 24-bit screens come as 32-bit words in this machine's order:
        // read straight, a pixel call each would cost more than the look.
        bool plainWords = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
        for (int row = top; row < bottom; ++row)
            for (int column = left; column < right; ++column) {
                unsigned long pixel;
                if (plainWords) {
                    uint32_t word;
                    std::memcpy(&word, shot->data + (row - top) * shot->bytes_per_line + (column - left) * 4, 4);
                    pixel = word;
                } else {
                    pixel = XGetPixel(shot, column - left, row - top);
                }
                unsigned char* out = image.at(column - x, row - y);
                out[0] = static_cast<unsigned char>((pixel & shot->red_mask) >> redShift);
                out[1] = static_cast<unsigned char>((pixel & shot->green_mask) >> greenShift);
                out[2] = static_cast<unsigned char>((pixel & shot->blue_mask) >> blueShift);
            }
        XDestroyImage(shot);
        return image;
    }

    Image grabGamePicture(int x, int y, int w, int h) const {
        Image image = grab(x, y, w, h);
        if (w == gameWidth && h == gameHeight) return image;
        return sample(image, gameWidth, gameHeight);
    }
};

// --- the commands -----------------------------------------------------------

long countDifferent(const Image& a, const Image& b, double limit, const Area& region) {
    long count = 0;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x)
            if (pixelsDiffer(a.at(x, y), b.at(x, y), limit)) ++count;
    return count;
}

long countColour(const Image& image, const Area& region, const unsigned char colour[3], double limit) {
    long count = 0;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x)
            if (hasColour(image.at(x, y), colour, limit)) ++count;
    return count;
}

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Kept in memory while recording: the look must be quick, and only what
// the test reads at the end is ever written.
void record(const std::string& directory, double gapSeconds, size_t keep) {
    XScreen screen;
    std::deque<Image> frames;
    auto gap = std::chrono::duration<double>(gapSeconds);
    while (!exists(directory + "/stop")) {
        frames.push_back(screen.grab(0, 0, screen.width, screen.height));
        if (frames.size() > keep) frames.pop_front();
        std::this_thread::sleep_for(gap);
    }
    char name[32];
    for (size_t i = 0; i < frames.size(); ++i) {
        std::snprintf(name, sizeof name, "/%06zu.ppm", i);
        writePpm(frames[i], directory + name);
    }
}

// Images the probe has written or read, while their files stay as they were.
class ImageCache {
public:
    const Image& read(const std::string& path) {
        struct stat status;
        if (stat(path.c_str(), &status) != 0) fail("cannot open " + path);
        Entry& entry = entries[path];
        if (!entry.matches(status)) {
            entry.image = readPpm(path);
            entry.note(status);
        }
        return entry.image;
    }

    void write(const Image& image, const std::string& path) {
        writePpm(image, path);
        struct stat status;
        if (stat(path.c_str(), &status) != 0) fail("cannot find " + path + " just written");
        Entry& entry = entries[path];
        entry.image = image;
        entry.note(status);
    }

private:
    struct Entry {
        Image image;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};

        bool matches(const struct stat& status) const {
            return status.st_dev == device && status.st_ino == inode && status.st_size == size &&
                   status.st_mtim.tv_sec == modified.tv_sec && status.st_mtim.tv_nsec == modified.tv_nsec;
        }
        void note(const struct stat& status) {
            device = status.st_dev;
            inode = status.st_ino;
            size = status.st_size;
            modified = status.st_mtim;
        }
    };
    std::map<std::string, Entry> entries;
};

class Probe {
public:
    // What the command prints, without its newline.
    std::string run(const std::vector<std::string>& args) {
        const std::string command = args.empty() ? "" : args[0];
        if (command == "shot" && args.size() == 6) {
            images.write(x().grabGamePicture(toInt(args[2]), toInt(args[3]), toInt(args[4]), toInt(args[5])),
                         args[1]);
        } else if (command == "window-shot" && args.size() == 5) {
            int windowX = toInt(args[3]), windowY = toInt(args[4]);
            windowOrigin(args[2], windowX, windowY);
            images.write(x().grab(windowX, windowY, gameWidth, gameHeight), args[1]);
            return std::to_string(windowX) + " " + std::to_string(windowY);
        } else if (command == "root" && args.size() == 2) {
            images.write(x().grab(0, 0, x().width, x().height), args[1]);
        } else if (command == "diff" && (args.size() == 4 || args.size() == 5)) {
            const Image &a = images.read(args[1]), &b = images.read(args[2]);
            if (a.width != b.width || a.height != b.height) fail(args[1] + " and " + args[2] + " differ in size");
            Area region = args.size() == 5 ? parseGeometry(args[4], a) : wholeOf(a);
            return std::to_string(countDifferent(a, b, fuzzLimit(args[3]), region));
        } else if (command == "count" && args.size() == 5) {
            const Image& image = images.read(args[1]);
            unsigned char colour[3];
            parseColour(args[3], colour);
            return std::to_string(countColour(image, parseGeometry(args[2], image), colour, fuzzLimit(args[4])));
        } else if (command == "crop" && args.size() == 4) {
            const Image& image = images.read(args[1]);
            images.write(crop(image, parseGeometry(args[2], image)), args[3]);
        } else if (command == "record" && args.size() == 4) {
            record(args[1], std::strtod(args[2].c_str(), nullptr), static_cast<size_t>(toInt(args[3])));
        } else {
            fail(
                "usage: screen_probe shot OUT X Y W H | window-shot OUT WID X Y | root OUT |\n"
                "       diff A B FUZZ [GEOM] | count IMG GEOM COLOUR FUZZ | crop IN GEOM OUT |\n"
                "       record DIR GAP KEEP | serve");
        }
        return "ok";
    }

private:
    // Connected at the first look: the other commands need no X server.
    XScreen& x() {
        if (!screen) screen = std::make_unique<XScreen>();
        return *screen;
    }

    // Where the window stands; where it stood (x, y as given) once a game
    // that has just quit has taken it away.
    void windowOrigin(const std::string& id, int& windowX, int& windowY) {
        Window window = static_cast<Window>(std::strtoul(id.c_str(), nullptr, 0)), child;
        int foundX, foundY;
        xRequestFailed = false;
        XSetErrorHandler(noteXError);
        XTranslateCoordinates(x().display, window, x().root, 0, 0, &foundX, &foundY, &child);
        XSync(x().display, False);
        XSetErrorHandler(onXError);
        if (!xRequestFailed) {
            windowX = foundX;
            windowY = foundY;
        }
    }

    std::unique_ptr<XScreen> screen;
    ImageCache images;
};

std::vector<std::string> splitAtTabs(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        words.push_back(line.substr(start, tab - start));
    words.push_back(line.substr(start));
    return words;
}

void serve() {
    Probe probe;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string reply;
        try {
            reply = probe.run(splitAtTabs(line));
        } catch (const std::exception& error) {
            reply = std::string("error: ") + error.what();
        }
        std::replace(reply.begin(), reply.end(), '\n', ' ');
        std::cout << reply << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Memory given back and taken again costs a page fault a page, more than
    // the look itself: the pictures' buffers stay with the process.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && args[0] == "serve") {
            serve();
            return 0;
        }
        std::string printed = Probe().run(args);
        if (printed != "ok") std::printf("%s\n", printed.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screen_probe: %s\n", error.what());
        return 2;
    }
    return 0;
}
