#pragma once
// A print on its way to the printer, as the code that paints its pages sees it: a paged device to
// paint on, the pages the user asked for, and a way to give the job up. Qt's printer is behind it
// in the module tavro_print (platform/print/), so painting pages needs only Qt Gui.
class QPagedPaintDevice;
class QPainter;

namespace fw {

class PrintJob {
public:
    virtual ~PrintJob() = default;
    // Pages are painted on it one after the other, newPage() between them.
    virtual QPagedPaintDevice& device() = 0;
    // The pages asked for, 1-based and inclusive; 0 when all are to be printed.
    virtual int fromPage() const = 0;
    virtual int toPage() const = 0;
    // Gives the job up while painter paints on it: nothing more is printed, the painter ends, and
    // a file printed into is removed (its pages so far would pass for the whole print).
    virtual void abort(QPainter& painter) = 0;
};

} // namespace fw
