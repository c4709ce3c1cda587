#pragma once
// The print commands a view offers: Print asks with the print dialog, then prints; Print Direct
// prints at once on the printer last chosen (asking first only when there is no printer to
// print on); Print Preview shows the pages, from where they can be printed too. The view says
// what its pages are; the printer and its choices stay with the view between prints.
#include "platform/framework/Printer.h"

#include <memory>

class QWidget;

namespace fw {

class ViewPrinting {
public:
    static constexpr int ID_FILE_PRINT = 0xE107;
    static constexpr int ID_FILE_PRINT_DIRECT = 0xE108;
    static constexpr int ID_FILE_PRINT_PREVIEW = 0xE109;

    ViewPrinting(QWidget& view, PageSource& pages);
    ~ViewPrinting();
    ViewPrinting(const ViewPrinting&) = delete;
    ViewPrinting& operator=(const ViewPrinting&) = delete;

    // The view's printer, made on first use; null, with the reason in *error, when it cannot be.
    Printer* printer(QString* error = nullptr);

    // Each answers whether pages were printed; a print that fails is reported, a cancelled one
    // not, and so is a printer that cannot be made.
    bool print();
    bool printDirect();
    void printPreview();

private:
    Printer* printerOrSay();
    bool printNow();

    QWidget& m_view;
    PageSource& m_pages;
    std::unique_ptr<Printer> m_printer;
    QString m_error;  // why there is no printer
};

} // namespace fw
