#pragma once
// Test mode of the message boxes for one scope: queue the answers the test wants, read what the
// code under test showed. At the end of the scope every queued answer must have been taken and
// no box may have come without one (both are reported as test failures).
//
//     qvtest::MessageBoxAnswers boxes({IDYES});
//     ...
//     ASSERT_EQ(boxes.Texts().size(), 1u);
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace qvtest {

class MessageBoxAnswers
{
public:
    explicit MessageBoxAnswers(std::initializer_list<int> answers = {});
    ~MessageBoxAnswers();
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    void Queue(int answer);
    std::vector<qv::MessageBoxRecord> Boxes() const;
    std::vector<std::u16string> Texts() const;
    // Boxes without a queued answer are then not a failure (they take the default button).
    void AllowUnexpected() { m_allowUnexpected = true; }

private:
    bool m_allowUnexpected = false;
};

} // namespace qvtest
