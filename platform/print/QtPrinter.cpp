// The module tavro_print: Qt's printer and its print and preview dialogs, loaded by the first print
// so that a start of the program does not load Qt's print support.
#include "platform/framework/Printer.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

class QtPrintJob final : public fw::PrintJob {
public:
    explicit QtPrintJob(QPrinter& printer) : m_printer(printer) {}

    QPagedPaintDevice& device() override { return m_printer; }
    int fromPage() const override { return m_printer.printRange() == QPrinter::PageRange ? m_printer.fromPage() : 0; }
    int toPage() const override { return m_printer.printRange() == QPrinter::PageRange ? m_printer.toPage() : 0; }
    void abort(QPainter& painter) override
    {
        // The preview's own engine frees the pages painted so far on an abort yet keeps them
        // listed: the preview would show them and its next paint free them again. Ending the
        // painter is all a preview needs.
        if (previewing(m_printer)) {
            painter.end();
            return;
        }
        m_printer.abort();
        painter.end();
        // A PDF cannot be aborted: the pages so far would stand as a whole print.
        if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty())
            QFile::remove(m_printer.outputFileName());
    }

    // The preview paints on the printer through an engine of its own that records pictures; its
    // Print paints on the printer as it is.
    static bool previewing(QPrinter& printer)
    {
        return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
    }

private:
    QPrinter& m_printer;
};

class QtPrinter final : public fw::Printer {
public:
    QtPrinter() : m_printer(QPrinter::HighResolution), m_job(m_printer) {}

    fw::PrintJob& job() override { return m_job; }
    void selectAllPages() override { m_printer.setPrintRange(QPrinter::AllPages); }
    bool ask(QWidget* parent) override
    {
        QPrintDialog dialog(&m_printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    }
    bool needsChoice() const override
    {
        return m_printer.outputFormat() == QPrinter::NativeFormat && QPrinterInfo::defaultPrinter().isNull()
               && m_printer.printerName().isEmpty();
    }
    void preview(QWidget* parent, fw::PageSource& pages) override
    {
        QPrintPreviewDialog dialog(&m_printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&dialog, &pages](QPrinter* printer) {
            QtPrintJob job(*printer);
            // Pages stopped part way would pass for the whole document: the preview goes with
            // them. Closed once it runs, as the first paint comes before it is shown.
            if (pages.printPages(job) == fw::PageSource::Result::Cancelled && QtPrintJob::previewing(*printer))
                QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        });
        dialog.exec();
    }
    QPrinter& qtPrinter() override { return m_printer; }

private:
    QPrinter m_printer;
    QtPrintJob m_job;
};

} // namespace

extern "C" __attribute__((visibility("default"))) fw::Printer* tavro_printer()
{
    return new QtPrinter;
}
