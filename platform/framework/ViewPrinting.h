#pragma once
// The print commands a view offers: Print asks with the print dialog, then prints; Print Direct
// prints at once on the printer last chosen (asking first only when there is no printer to
// print on); Print Preview shows the pages, from where they can be printed too. The view says
// what its pages are; the printer and its choices stay with the view between prints.
#include <memory>

class QPrinter;
class QWidget;

namespace fw {

// What a view puts on paper.
class PageSource {
public:
    enum class Result { Printed, Cancelled, Failed };

    virtual ~PageSource() = default;
    // Prints on the printer, which is set up.
    virtual Result printPages(QPrinter& printer) = 0;
};

class ViewPrinting {
public:
    static constexpr int ID_FILE_PRINT = 0xE107;
    static constexpr int ID_FILE_PRINT_DIRECT = 0xE108;
    static constexpr int ID_FILE_PRINT_PREVIEW = 0xE109;

    ViewPrinting(QWidget& view, PageSource& pages);
    ~ViewPrinting();
    ViewPrinting(const ViewPrinting&) = delete;
    ViewPrinting& operator=(const ViewPrinting&) = delete;

    QPrinter& printer() { return *m_printer; }

    // Each answers whether pages were printed; a print that fails is reported, a cancelled one not.
    bool print();
    bool printDirect();
    void printPreview();

private:
    bool printNow();

    QWidget& m_view;
    PageSource& m_pages;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace fw
