/*
 * Loads the printer from a module on first need and keeps it, or keeps the reason it failed.
 * print, printDirect and printPreview each get the printer through printerOrSay, which warns when
 * there is none. Each then selects all pages and passes the printer's job or preview to the view's
 * page source.
 */
#include "platform/framework/ViewPrinting.h"

#include "platform/framework/Prompt.h"
#include "platform/util/Module.h"

namespace fw {

std::unique_ptr<Printer> makePrinter(QString* error)
{
    using Make = Printer* (*)();
    const auto make = reinterpret_cast<Make>(moduleFunction("tavro_print", "tavro_printer", error));
    return make ? std::unique_ptr<Printer>(make()) : nullptr;
}

ViewPrinting::ViewPrinting(QWidget& view, PageSource& pages) : m_view(view), m_pages(pages) {}

ViewPrinting::~ViewPrinting() = default;

Printer* ViewPrinting::printer(QString* error)
{
    // A non-empty m_error records an earlier failure, so loading is tried only once for this view.
    if (!m_printer && m_error.isEmpty())
        m_printer = makePrinter(&m_error);
    if (!m_printer && error)
        *error = m_error;
    return m_printer.get();
}

Printer* ViewPrinting::printerOrSay()
{
    QString error;
    Printer* p = printer(&error);
    if (!p)
        prompt().warn(QStringLiteral("Nothing can be printed. ") + error);
    return p;
}

bool ViewPrinting::print()
{
    Printer* p = printerOrSay();
    if (!p)
        return false;
    p->selectAllPages();
    // When the dialog is cancelled, printNow does not run and the result is false.
    return p->ask(&m_view) && printNow();
}

bool ViewPrinting::printDirect()
{
    Printer* p = printerOrSay();
    if (!p)
        return false;
    // Nothing to print on without a printer or a file: the user picks one as with Print.
    if (p->needsChoice())
        return print();
    p->selectAllPages();
    return printNow();
}

void ViewPrinting::printPreview()
{
    if (Printer* p = printerOrSay()) {
        p->selectAllPages();
        p->preview(&m_view, m_pages);
    }
}

bool ViewPrinting::printNow()
{
    // printNow is reached only after printerOrSay returned a printer, so m_printer is set here.
    switch (m_pages.printPages(m_printer->job())) {
    case PageSource::Result::Printed: return true;
    case PageSource::Result::Cancelled: return false;
    // Only a failure falls through to the warning; a cancel returns false silently.
    case PageSource::Result::Failed: break;
    }
    prompt().warn(QStringLiteral("Could not start print job."));
    return false;
}

} // namespace fw
