/*
 * Ties the platform's message-box test mode to an object's lifetime: construction starts it and
 * queues the answers, destruction checks what is left and ends it. Queue and records are held
 * behind the qv functions, so the object itself keeps just one flag.
 */
#include "testing/MessageBoxAnswers.h"

#include <QString>

namespace qvtest {

MessageBoxAnswers::MessageBoxAnswers(std::initializer_list<int> answers)
{
    qv::BeginMessageBoxTest();
    for (int a : answers)
        qv::QueueMessageBoxAnswer(a);
}

MessageBoxAnswers::~MessageBoxAnswers()
{
    // Both checks come before the mode ends, and EXPECT carries on after a failure, so
    // EndMessageBoxTest is still reached.
    size_t left = qv::PendingMessageBoxAnswers();
    EXPECT_EQ(left, 0u) << "queued message-box answers were not used";
    if (!m_allowUnexpected) {
        for (const auto& b : qv::MessageBoxRecords())
            EXPECT_FALSE(b.unexpected) << "message box without a queued answer: "
                                       << QString::fromUtf16(b.text.c_str()).toStdString();
    }
    qv::EndMessageBoxTest();
}

void MessageBoxAnswers::Queue(int answer) { qv::QueueMessageBoxAnswer(answer); }

std::vector<qv::MessageBoxRecord> MessageBoxAnswers::Boxes() const { return qv::MessageBoxRecords(); }

std::vector<std::u16string> MessageBoxAnswers::Texts() const
{
    std::vector<std::u16string> out;
    for (const auto& b : qv::MessageBoxRecords())
        out.push_back(b.text);
    return out;
}

} // namespace qvtest
