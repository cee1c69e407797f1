/*
 * Loads an image while standard error points at /dev/null, then puts the stream back.
 */
#include "assets/imageFile.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

SDL_Surface* loadImageFile(const std::string& path) {
    // Text already buffered goes out before the switch, or it would vanish into the sink.
    std::cerr.flush();
    std::fflush(stderr);
    const int errorStream = dup(STDERR_FILENO);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If any of these calls fails, the image is still loaded, only unmuted.
    const bool muted = errorStream >= 0 && sink >= 0 && dup2(sink, STDERR_FILENO) >= 0;
    SDL_Surface* image = IMG_Load(path.c_str());
    if (muted) {
        std::fflush(stderr);
        dup2(errorStream, STDERR_FILENO);
    }
    for (const int fd : {errorStream, sink}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return image;
}
