#pragma once
// A view's printer with its choices, and Qt's print and preview dialogs over it. It is made by the
// module tavro_print (platform/print/) on the first print, so a start of the program loads neither
// Qt's print support nor what it pulls in.
#include "platform/util/PrintJob.h"

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace fw {

// What a view puts on paper.
class PageSource {
public:
    enum class Result { Printed, Cancelled, Failed };

    virtual ~PageSource() = default;
    // Paints every page the job asks for.
    virtual Result printPages(PrintJob& job) = 0;
};

class Printer {
public:
    virtual ~Printer() = default;
    // The job printed on this printer by its current choices.
    virtual PrintJob& job() = 0;
    // The whole document on the next print: a range chosen for one print is not kept.
    virtual void selectAllPages() = 0;
    // The print dialog over parent, with a page range to choose; false when cancelled.
    virtual bool ask(QWidget* parent) = 0;
    // Neither a printer nor a file to print on without asking the user first.
    virtual bool needsChoice() const = 0;
    // The preview dialog over parent showing pages, from where they can be printed too.
    virtual void preview(QWidget* parent, PageSource& pages) = 0;
    // Qt's printer itself (tests print into a file with it).
    virtual QPrinter& qtPrinter() = 0;
};

// A printer of the module; null, with the reason for the user in *error, when the module cannot be
// loaded.
std::unique_ptr<Printer> makePrinter(QString* error);

} // namespace fw
