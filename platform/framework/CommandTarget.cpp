/*
 * Dispatches commands and update requests by id. An exact-id handler wins, then the first
 * registered range that covers the id and holds the right kind of handler. Registering an id again
 * replaces its handler, while ranges are appended, may overlap and match earliest first.
 */
#include "platform/framework/CommandTarget.h"

namespace fw {

const CommandTarget::Range* CommandTarget::findRange(int id, bool command) const
{
    for (const Range& r : m_ranges)
        if (id >= r.first && id <= r.last && (command ? bool(r.command) : bool(r.update)))
            return &r;
    return nullptr;
}

bool CommandTarget::executeCommand(int id)
{
    if (auto it = m_commands.find(id); it != m_commands.end()) {
        it->second();
        return true;
    }
    if (const Range* r = findRange(id, true)) {
        r->command(id);
        return true;
    }
    return false;
}

bool CommandTarget::updateCommand(CmdUI& ui)
{
    if (auto it = m_updates.find(ui.id()); it != m_updates.end()) {
        it->second(ui);
        return true;
    }
    if (const Range* r = findRange(ui.id(), false)) {
        r->update(ui);
        return true;
    }
    return false;
}

bool CommandTarget::handlesCommand(int id) const
{
    // The same lookup order as executeCommand, without running anything.
    return m_commands.count(id) || findRange(id, true);
}

void CommandTarget::onCommand(int id, std::function<void()> handler) { m_commands[id] = std::move(handler); }

void CommandTarget::onCommandRange(int first, int last, std::function<void(int)> handler)
{
    m_ranges.push_back({first, last, std::move(handler), {}});
}

void CommandTarget::onUpdate(int id, std::function<void(CmdUI&)> handler) { m_updates[id] = std::move(handler); }

void CommandTarget::onUpdateRange(int first, int last, std::function<void(CmdUI&)> handler)
{
    m_ranges.push_back({first, last, {}, std::move(handler)});
}

} // namespace fw
