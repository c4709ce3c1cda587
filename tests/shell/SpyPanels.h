#pragma once
// Control-panel pages that record what the panel does to them: the layouts they were built from,
// their refreshes, and an edit whose text shows whether the page was rebuilt.
#include "shell/ControlPanelBar.h"
#include "shell/TavroApp.h"
#include "core/PanelDlg.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <array>
#include <vector>

class SpyPanel : public CPanelDlg {
public:
    SpyPanel(int index, std::vector<int>* refreshLog, bool withVcrPlace)
        : m_index(index), m_log(refreshLog), m_withVcrPlace(withVcrPlace)
    {
    }
    std::vector<int> builds;

    QLineEdit* edit() const { return findChild<QLineEdit*>(QStringLiteral("edit")); }
    void RefreshPage() override { m_log->push_back(m_index); }

protected:
    bool buildPage(int templateId) override
    {
        builds.push_back(templateId);
        auto* layout = new QVBoxLayout(this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edit"));
        layout->addWidget(e);
        if (m_withVcrPlace) {
            auto* place = new QWidget(this);
            place->setObjectName(QStringLiteral("c%1").arg(CControlPanelBar::IDC_MINI_PLAY_PLACE));
            place->setMinimumSize(260, 34);
            layout->addWidget(place);
        }
        resize(300, 200);
        return true;
    }

private:
    int m_index;
    std::vector<int>* m_log;
    bool m_withVcrPlace;
};

// Registers a spy for every page (the ones in vcrPlaces with a VCR placeholder) until destroyed.
struct SpyPanels {
    explicit SpyPanels(CTavroApp& app, std::vector<int> vcrPlaces = {}) : m_app(app)
    {
        for (int i = 0; i < CControlPanelBar::kPageCount; ++i) {
            const bool place = std::find(vcrPlaces.begin(), vcrPlaces.end(), i) != vcrPlaces.end();
            app.pageFactories[i] = [this, i, place](FrameLink*) { return pages[i] = new SpyPanel(i, &refreshes, place); };
        }
    }
    ~SpyPanels() { m_app.pageFactories.clear(); }
    SpyPanels(const SpyPanels&) = delete;
    SpyPanels& operator=(const SpyPanels&) = delete;

    // Builds of each page since the last call.
    std::array<std::size_t, CControlPanelBar::kPageCount> buildsSince()
    {
        std::array<std::size_t, CControlPanelBar::kPageCount> n{};
        for (int i = 0; i < CControlPanelBar::kPageCount; ++i) {
            const std::size_t total = pages[i] ? pages[i]->builds.size() : 0;
            n[i] = total - m_seen[i];
            m_seen[i] = total;
        }
        return n;
    }

    std::array<SpyPanel*, CControlPanelBar::kPageCount> pages{};
    std::vector<int> refreshes;

private:
    CTavroApp& m_app;
    std::array<std::size_t, CControlPanelBar::kPageCount> m_seen{};
};
