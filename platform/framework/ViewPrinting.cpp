#include "platform/framework/ViewPrinting.h"

#include "platform/framework/Prompt.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace fw {

ViewPrinting::ViewPrinting(QWidget& view, PageSource& pages)
    : m_view(view), m_pages(pages), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

ViewPrinting::~ViewPrinting() = default;

bool ViewPrinting::print()
{
    // A range chosen for one print is not kept for the next.
    m_printer->setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(m_printer.get(), &m_view);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printNow();
}

bool ViewPrinting::printDirect()
{
    // Nothing to print on without a printer or a file: the user picks one as with Print.
    if (m_printer->outputFormat() == QPrinter::NativeFormat && QPrinterInfo::defaultPrinter().isNull()
        && m_printer->printerName().isEmpty())
        return print();
    m_printer->setPrintRange(QPrinter::AllPages);
    return printNow();
}

void ViewPrinting::printPreview()
{
    m_printer->setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog dialog(m_printer.get(), &m_view);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* printer) { m_pages.printPages(*printer); });
    dialog.exec();
}

bool ViewPrinting::printNow()
{
    switch (m_pages.printPages(*m_printer)) {
    case PageSource::Result::Printed: return true;
    case PageSource::Result::Cancelled: return false;
    case PageSource::Result::Failed: break;
    }
    prompt().warn(QStringLiteral("Could not start print job."));
    return false;
}

} // namespace fw
