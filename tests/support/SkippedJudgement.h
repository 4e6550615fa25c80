#pragma once
// A sound judgement that a test leaves out because the machine, not the program, fell behind.
// The reason is returned for the test's own skip or note; when KESTREL_SKIPPED_JUDGEMENTS names a
// file, one line "program: Suite.Test: reason" is also appended to it, so that the test command
// can say at its end which judgements the run never made (a run that judges nothing must not pass
// unnoticed).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kestrel::testing {

inline std::string NoteSkippedJudgement(const std::string& why) {
    const char* file = std::getenv("KESTREL_SKIPPED_JUDGEMENTS");
    if (file == nullptr || *file == '\0') {
        return why;
    }
    std::string line = program_invocation_short_name;
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        line += std::string(": ") + test->test_suite_name() + "." + test->name();
    }
    line += ": " + why + "\n";
    // One write in append mode: lines of tests running side by side never mix.
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
        close(fd);
    }
    return why;
}

}  // namespace kestrel::testing
