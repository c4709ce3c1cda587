#pragma once
// The document of a kind whose part of the program is not in this version yet: its template is
// registered so the kinds keep their order, and opening says plainly that the kind is missing.
#include "platform/framework/Document.h"

class CPendingDoc : public fw::Document {
    Q_OBJECT
public:
    explicit CPendingDoc(QString kindName) : m_kind(std::move(kindName)) {}

    bool onNewDocument() override;
    bool onOpenDocument(const QString& path) override;

    // "Opening <kind> is not part of this program."
    static QString notAvailableText(const QString& kind);

private:
    QString m_kind;
};
