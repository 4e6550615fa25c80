#pragma once
// Whether the calling thread's Qt event loop also runs GLib's main context, as Qt's GLib event
// dispatcher does (the default on Linux unless QT_NO_GLIB is set). Libraries that answer through
// GLib sources (the keyring's libsecret) only answer when it does.
namespace kestrel {

bool QtLoopRunsGlibSources();

}  // namespace kestrel
