#pragma once
// Command handling of one object in the routing chain (view, document, template, child frame,
// main frame, application): a table of command handlers and a table of update handlers by id.
#include "platform/framework/CmdUI.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace fw {

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // Runs the command handler for id; false when this target has none.
    virtual bool executeCommand(int id);
    // Runs the update handler for ui.id(); false when this target has none.
    virtual bool updateCommand(CmdUI& ui);
    // Whether a command handler exists (used to grey commands nobody handles).
    virtual bool handlesCommand(int id) const;

protected:
    void onCommand(int id, std::function<void()> handler);
    void onCommandRange(int first, int last, std::function<void(int id)> handler);
    void onUpdate(int id, std::function<void(CmdUI&)> handler);
    void onUpdateRange(int first, int last, std::function<void(CmdUI&)> handler);

private:
    struct Range {
        int first, last;
        std::function<void(int)> command;
        std::function<void(CmdUI&)> update;
    };
    const Range* findRange(int id, bool command) const;

    std::unordered_map<int, std::function<void()>> m_commands;
    std::unordered_map<int, std::function<void(CmdUI&)>> m_updates;
    std::vector<Range> m_ranges;
};

} // namespace fw
