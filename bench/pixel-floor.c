/* The least a client-side show of a given pixel volume can cost, for
 * bench/picture-cpu.sh, on the display in $DISPLAY:
 *   pixel-floor SECONDS FPS PICTURES WIDTH HEIGHT
 * For SECONDS, FPS times a second, it does what every frame of such a show
 * must do and nothing else: it blackens what the new place of each of
 * PICTURES opaque WIDTH x HEIGHT pictures leaves of the old one, copies each
 * picture from its own source
 * (as the show copies each from another size level) to its new place in a
 * screen-sized MIT-SHM frame, puts the old and the new place of each, and
 * waits for the server to have read them. The pictures drift a few pixels a
 * frame in different directions, as the show's do. No motion, no depth
 * order, no transparency, no bookkeeping: its CPU time is a floor under any
 * show that composes frames of that volume in its own memory.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static void AddNanoseconds(struct timespec* at, long nanoseconds) {
    at->tv_nsec += nanoseconds;
    while (at->tv_nsec >= 1000000000L) {
        at->tv_nsec -= 1000000000L;
        ++at->tv_sec;
    }
}

static int Wrap(int value, int limit) {
    value %= limit;
    return value < 0 ? value + limit : value;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s SECONDS FPS PICTURES WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const double seconds = atof(argv[1]);
    const int fps = atoi(argv[2]);
    const int pictures = atoi(argv[3]);
    const int width = atoi(argv[4]);
    const int height = atoi(argv[5]);
    Display* x = XOpenDisplay(NULL);
    if (x == NULL || fps <= 0 || pictures <= 0 || width <= 0 || height <= 0) {
        fprintf(stderr, "pixel-floor: no display or bad arguments\n");
        return 1;
    }
    const int screen = DefaultScreen(x);
    const int frameWidth = DisplayWidth(x, screen);
    const int frameHeight = DisplayHeight(x, screen);
    if (width > frameWidth || height > frameHeight) {
        fprintf(stderr, "pixel-floor: pictures larger than the screen\n");
        return 1;
    }
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    const Window window =
        XCreateWindow(x, RootWindow(x, screen), 0, 0, (unsigned)frameWidth, (unsigned)frameHeight, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, window);
    const GC gc = XCreateGC(x, window, 0, NULL);

    XShmSegmentInfo info;
    XImage* frame = XShmCreateImage(x, DefaultVisual(x, screen), (unsigned)DefaultDepth(x, screen), ZPixmap,
                                    NULL, &info, (unsigned)frameWidth, (unsigned)frameHeight);
    if (frame == NULL || frame->bits_per_pixel != 32) {
        fprintf(stderr, "pixel-floor: no 32-bit shared image\n");
        return 1;
    }
    info.shmid = shmget(IPC_PRIVATE, (size_t)frame->bytes_per_line * (size_t)frameHeight, IPC_CREAT | 0600);
    info.shmaddr = frame->data = shmat(info.shmid, NULL, 0);
    info.readOnly = False;
    XShmAttach(x, &info);
    XSync(x, False);
    shmctl(info.shmid, IPC_RMID, NULL);

    /* Each picture's source, like a size level of its own. */
    const size_t pictureBytes = (size_t)width * (size_t)height * 4;
    unsigned char* sources = malloc(pictureBytes * (size_t)pictures);
    int* places = calloc((size_t)pictures * 2, sizeof(int));
    if (sources == NULL || places == NULL) {
        return 1;
    }
    for (size_t i = 0; i < pictureBytes * (size_t)pictures; ++i) {
        sources[i] = (unsigned char)(i * 7 + 1);
    }
    for (int p = 0; p < pictures; ++p) {
        places[2 * p] = (frameWidth - width) / 2;
        places[2 * p + 1] = (frameHeight - height) / 2;
    }

    const long interval = 1000000000L / fps;
    const long frames = (long)(seconds * fps);
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long n = 0; n < frames; ++n) {
        for (int p = 0; p < pictures; ++p) {
            const int oldX = places[2 * p];
            const int oldY = places[2 * p + 1];
            const int newX = Wrap(oldX + (p % 5) - 2 + (p & 1 ? 3 : -3), frameWidth - width);
            const int newY = Wrap(oldY + (p % 3) - 1 + (p & 2 ? 2 : -2), frameHeight - height);
            const unsigned char* source = sources + pictureBytes * (size_t)p;
            /* Only what the new place does not cover is blackened. */
            for (int y = oldY; y < oldY + height; ++y) {
                int first = oldX;
                int end = oldX + width;
                if (y >= newY && y < newY + height) {
                    first = newX > oldX ? oldX : newX + width;
                    end = newX > oldX ? newX : oldX + width;
                }
                if (end > first) {
                    memset(frame->data + (size_t)y * (size_t)frame->bytes_per_line + (size_t)first * 4, 0,
                           (size_t)(end - first) * 4);
                }
            }
            for (int row = 0; row < height; ++row) {
                memcpy(frame->data + (size_t)(newY + row) * (size_t)frame->bytes_per_line + (size_t)newX * 4,
                       source + (size_t)row * (size_t)width * 4, (size_t)width * 4);
            }
            XShmPutImage(x, window, gc, frame, oldX, oldY, oldX, oldY, (unsigned)width, (unsigned)height, False);
            XShmPutImage(x, window, gc, frame, newX, newY, newX, newY, (unsigned)width, (unsigned)height, False);
            places[2 * p] = newX;
            places[2 * p + 1] = newY;
        }
        XSync(x, False);
        AddNanoseconds(&next, interval);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    XShmDetach(x, &info);
    XCloseDisplay(x);
    return 0;
}
