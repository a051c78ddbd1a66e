/* A probe for bench/show-cpu.sh, on the display in $DISPLAY:
 *   x-frame-probe count SECONDS  - counts the frames drawn on the screen in
 *       SECONDS (changes to the root window seen through XDamage; changes
 *       less than 3 ms apart belong to one frame) and prints the count;
 *   x-frame-probe put COUNT [MS] - puts a screen-sized image COUNT times to a
 *       full-screen window through MIT-SHM, waiting for the server each time,
 *       the way a full-frame copy does; with MS, one put every MS
 *       milliseconds (a show's frame pace) instead of back to back; prints
 *       nothing;
 *   x-frame-probe key PID        - presses and releases a key (XTest) and
 *       prints the milliseconds from the press until process PID has ended
 *       (gone or a zombie), polled every 0.2 ms; -1 after 3 s.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int Count(Display* x, double seconds) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase)) {
        fprintf(stderr, "no XDamage on this display\n");
        return 2;
    }
    const Damage damage = XDamageCreate(x, DefaultRootWindow(x), XDamageReportNonEmpty);
    XSync(x, False);
    const double end = Now() + seconds;
    double last = 0;
    long frames = 0;
    while (Now() < end) {
        struct pollfd fd = {ConnectionNumber(x), POLLIN, 0};
        if (XPending(x) == 0) {
            poll(&fd, 1, 5);
        }
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == eventBase + XDamageNotify) {
                const double now = Now();
                if (now - last > 0.003) {
                    ++frames;
                }
                last = now;
                XDamageSubtract(x, damage, None, None);
            }
        }
    }
    printf("%ld\n", frames);
    return 0;
}

static int Put(Display* x, long count, double intervalMs) {
    const int screen = DefaultScreen(x);
    const int width = DisplayWidth(x, screen);
    const int height = DisplayHeight(x, screen);
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.override_redirect = True;
    const Window window = XCreateWindow(x, DefaultRootWindow(x), 0, 0, (unsigned)width, (unsigned)height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                        &attributes);
    XMapRaised(x, window);
    XShmSegmentInfo info;
    memset(&info, 0, sizeof info);
    XImage* image = XShmCreateImage(x, DefaultVisual(x, screen), (unsigned)DefaultDepth(x, screen), ZPixmap,
                                    NULL, &info, (unsigned)width, (unsigned)height);
    if (image == NULL) {
        fprintf(stderr, "no MIT-SHM image\n");
        return 2;
    }
    info.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    info.shmaddr = image->data = shmat(info.shmid, NULL, 0);
    info.readOnly = False;
    XShmAttach(x, &info);
    shmctl(info.shmid, IPC_RMID, NULL);
    memset(image->data, 0x40, (size_t)image->bytes_per_line * (size_t)height);
    const GC gc = XCreateGC(x, window, 0, NULL);
    XSync(x, False);
    const double start = Now();
    for (long i = 0; i < count; ++i) {
        if (intervalMs > 0) {
            // The frame's moment on a steady clock, as a paced show puts them.
            const double wait = start + (double)i * intervalMs / 1000.0 - Now();
            if (wait > 0) {
                const struct timespec pause = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
                nanosleep(&pause, NULL);
            }
        }
        XShmPutImage(x, window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height, False);
        XSync(x, False);
    }
    XShmDetach(x, &info);
    shmdt(info.shmaddr);
    XDestroyWindow(x, window);
    XSync(x, False);
    return 0;
}

static int Ended(long pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        return 1;
    }
    char state = 0;
    const int read = fscanf(file, "%*d %*s %c", &state);
    fclose(file);
    return read == 1 && state == 'Z';
}

static int Key(Display* x, long pid) {
    const KeyCode code = XKeysymToKeycode(x, XK_x);
    const double pressed = Now();
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XFlush(x);
    while (!Ended(pid)) {
        if (Now() - pressed > 3.0) {
            printf("-1\n");
            return 0;
        }
        const struct timespec pause = {0, 200000};
        nanosleep(&pause, NULL);
    }
    printf("%.0f\n", (Now() - pressed) * 1000.0);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && strcmp(argv[1], "put") == 0)) {
        fprintf(stderr, "usage: %s count SECONDS | put COUNT [MS] | key PID\n", argv[0]);
        return 2;
    }
    Display* x = XOpenDisplay(NULL);
    if (x == NULL) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    const int result = strcmp(argv[1], "count") == 0 ? Count(x, atof(argv[2]))
                       : strcmp(argv[1], "put") == 0 ? Put(x, atol(argv[2]), argc == 4 ? atof(argv[3]) : 0)
                       : strcmp(argv[1], "key") == 0 ? Key(x, atol(argv[2]))
                                                     : 2;
    XCloseDisplay(x);
    return result;
}
