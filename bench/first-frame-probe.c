/* A probe for bench/hostile-settings.sh and bench/start-cost.sh, on the
 * display in $DISPLAY:
 *   first-frame-probe SECONDS PROGRAM [ARGUMENT...]
 * watches the root window through XDamage, starts PROGRAM, and prints its
 * process id and the milliseconds from its start to the first change of the
 * screen that leaves a non-black pixel (the show's first frame; mapping its
 * black window does not count), or -1 after SECONDS without one. The program
 * is left running. The screen must start black (Xvfb -br).
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Whether the area of the root window holds a pixel other than black. */
static int Drawn(Display* x, Window root, const XRectangle* area) {
    if (area->width == 0 || area->height == 0) {
        return 0;
    }
    XImage* image = XGetImage(x, root, area->x, area->y, area->width, area->height, AllPlanes, ZPixmap);
    if (image == NULL) {
        return 0;
    }
    int found = 0;
    for (int row = 0; row < image->height && !found; ++row) {
        if (image->bits_per_pixel == 32) {
            const unsigned int* pixels = (const unsigned int*)(image->data + (long)row * image->bytes_per_line);
            for (int column = 0; column < image->width && !found; ++column) {
                found = (pixels[column] & 0xFFFFFF) != 0;
            }
        } else {
            for (int column = 0; column < image->width && !found; ++column) {
                found = (XGetPixel(image, column, row) & 0xFFFFFF) != 0;
            }
        }
    }
    XDestroyImage(image);
    return found;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s SECONDS PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const double limit = atof(argv[1]);
    Display* x = XOpenDisplay(NULL);
    int eventBase = 0;
    int errorBase = 0;
    if (x == NULL || !XDamageQueryExtension(x, &eventBase, &errorBase)) {
        fprintf(stderr, "no display with XDamage\n");
        return 2;
    }
    const Window root = DefaultRootWindow(x);
    /* What an earlier program left on the root window goes first; the server
     * may still be taking down that program's window, so the screen must read
     * black (for up to 5 s) before the program starts. */
    XClearWindow(x, root);
    XDamageCreate(x, root, XDamageReportRawRectangles);
    XSync(x, False);
    XWindowAttributes rootAttributes;
    XGetWindowAttributes(x, root, &rootAttributes);
    const XRectangle screen = {0, 0, (unsigned short)rootAttributes.width, (unsigned short)rootAttributes.height};
    for (const double waitStart = Now(); Drawn(x, root, &screen) && Now() - waitStart < 5.0;) {
        usleep(10000);
        XClearWindow(x, root);
        XSync(x, False);
    }
    /* The damage of the clearing is not the program's. */
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
    }

    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(x));
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (pid < 0) {
        perror("fork");
        return 2;
    }

    double firstFrame = -1;
    while (firstFrame < 0 && Now() - start < limit) {
        struct pollfd wait = {ConnectionNumber(x), POLLIN, 0};
        if (XPending(x) == 0) {
            poll(&wait, 1, 100);
        }
        /* The time the changes arrived; their pixels are looked at after. */
        const double arrived = Now();
        while (XPending(x) > 0 && firstFrame < 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == eventBase + XDamageNotify) {
                const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
                if (Drawn(x, root, &damage->area)) {
                    firstFrame = arrived;
                }
            }
        }
    }
    printf("%d %.0f\n", (int)pid, firstFrame < 0 ? -1.0 : (firstFrame - start) * 1000.0);
    XCloseDisplay(x);
    return 0;
}
