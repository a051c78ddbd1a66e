// Opening the saver windows modally: the full-screen window's load, showing
// and first activation, and the preview's whole life inside its load.
#include "windows/X11SaverWindows.h"

#include "common/RuntimeError.h"
#include "engine/ShowState.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "windows/PreviewForm.h"
#include "windows/ShowForm.h"
#include "windows/StopSignals.h"
#include "windows/X11PreviewWindow.h"
#include "windows/X11ShowWindow.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace nimbolo {

ShowWindowMemory& ProcessShowWindowMemory() {
    static ShowWindowMemory memory;
    return memory;
}

X11SaverWindows::X11SaverWindows(ScreenSaverSystem& system, PointerDisplayCount& pointer,
                                 ShowWindowMemory& memory)
    : system_(system), pointer_(pointer), memory_(memory) {}

X11SaverWindows::~X11SaverWindows() {
    // The pump reads from the connection: it goes first.
    pump_.reset();
}

void X11SaverWindows::Connect() {
    if (display_) {
        return;
    }
    std::shared_ptr<X11Display> display = X11Display::Open();
    if (!display) {
        Raise(ErrorNumber::DeviceUnavailable);
    }
    pump_ = std::make_unique<X11EventPump>(*display);
    display_ = std::move(display);
}

void X11SaverWindows::RunShowWindow(ShowContext& show) {
    Connect();
    X11ShowWindow window(display_, *pump_, pointer_);
    window.DrawingTarget().SetFrameObserver(frameObserver_);
    ShowForm form(show, window, system_, pointer_, memory_);
    window.Attach(&form);

    // A stop signal, or the window destroyed or unmapped by another client,
    // unloads the window. Like every request it is only recorded where it
    // arrives; the form acts on it at its next safe point.
    const auto stop = [&form] { form.RequestUnload(); };
    StopSignals stopSignals(stop);
    window.SetLostHandler(stop);
    form.Load();
    form.ActOnRequests();
    if (form.Unloaded()) {
        return;
    }
    window.Show();
    // The modal wait. The first activation runs the show loop from here, and
    // the loop returns once the form has unloaded the window or has a request
    // to act on.
    while (!form.Unloaded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (window.TakeActivation()) {
            form.Activate();
        }
        form.ActOnRequests();
    }
}

void X11SaverWindows::RunPreviewWindow(ShowContext& show) {
    Connect();
    X11PreviewWindow window(display_, *pump_);
    window.DrawingTarget().SetFrameObserver(frameObserver_);
    PreviewForm form(show, window);
    window.Attach(&form);
    StopSignals stopSignals([&form] { form.RequestStop(); });
    form.Load();
}

} // namespace nimbolo
