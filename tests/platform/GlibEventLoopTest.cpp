#include <gtest/gtest.h>

#include <glib.h>

#include <QEventLoop>
#include <QTimer>

#include "platform/GlibEventLoop.h"

namespace kestrel {
namespace {

// The keyring's answers are GLib sources of the thread's main context: Qt's loop must run them.
TEST(GlibEventLoop, QtsLoopRunsTheSourcesOfTheThreadsGlibContext) {
    ASSERT_TRUE(QtLoopRunsGlibSources());
    bool fired = false;
    GSource* source = g_timeout_source_new(10);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &fired, nullptr);
    g_source_attach(source, g_main_context_get_thread_default());
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (fired) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
    EXPECT_TRUE(fired);
    g_source_destroy(source);
    g_source_unref(source);
}

}  // namespace
}  // namespace kestrel
