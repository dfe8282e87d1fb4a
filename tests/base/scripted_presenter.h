// A presenter for tests: records every box that would be shown and answers
// with the buttons it was given, in order (then with the last one again).
#pragma once

#include <QString>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/error_box.h"

namespace vexmon::test {

struct PresentedBox {
    QString text;
    QString title;
    unsigned style = 0;
};

// Installed while it lives; the default presenter comes back afterwards.
class ScriptedPresenter final : public MessagePresenter {
public:
    explicit ScriptedPresenter(std::vector<int> answers = {IDOK}) : m_answers(std::move(answers))
    {
        setMessagePresenter(this);
    }
    ~ScriptedPresenter() override { setMessagePresenter(nullptr); }
    ScriptedPresenter(const ScriptedPresenter&) = delete;
    ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

    int present(const QString& text, const QString& title, unsigned style) override
    {
        boxes.push_back({text, title, style});
        if (m_answers.empty()) {
            return IDOK;
        }
        const std::size_t i = std::min(boxes.size() - 1, m_answers.size() - 1);
        return m_answers[i];
    }

    std::vector<PresentedBox> boxes;

private:
    std::vector<int> m_answers;
};

}  // namespace vexmon::test
