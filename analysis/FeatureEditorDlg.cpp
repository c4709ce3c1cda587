/*
 * Implements the feature editor dialog and the marker editor it opens. CFeatureEditorDlg keeps two
 * copies of the definitions: m_handed, which is the last set the document gave it, and
 * m_definitions, which is the working copy its list rows are drawn from and which clicks and style
 * edits change. Add, Delete, Reset, Clear and row picks are posted to the owner as messages, while
 * Apply is sent. The owner answers with refresh, which replaces both copies, or follow, which
 * merges new document values into unapplied edits. CMarkerEditorDlg holds one Style and reports
 * each user edit as a bitmask of fields, which the feature editor copies into every selected row.
 */
#include "analysis/FeatureEditorDlg.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/TrackingMessages.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/PostedMessage.h"
#include "platform/framework/Prompt.h"
#include "core/ColorListCtrl.h"
#include "core/MarkerShape.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// Decodes the 0x00BBGGRR layout of CFeatureDef::colour: 0x00FF0000 gives red 0, green 0, blue 255.
QColor colourOf(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The pictures of the flag columns: a filled box when set, an empty one when clear.
QPixmap flagPicture(bool on, const QColor& colour)
{
    // A black-outlined box on a white 12x12 picture, with a one-pixel white margin; only the fill
    // tells set from clear.
    QPixmap p(12, 12);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.setBrush(on ? colour : QColor(Qt::white));
    painter.drawRect(1, 1, 9, 9);
    return p;
}

} // namespace

// ---- CMarkerComboBox ----

CMarkerComboBox::CMarkerComboBox(QWidget* parent) : QComboBox(parent) {}

// Replaces every item with n entries whose text and data are the index, so an item's index is also
// its shape code.
void CMarkerComboBox::FillShapes(int n)
{
    clear();
    for (int i = 0; i < n; ++i)
        addItem(QString::number(i), i);
    drawItems();
}

// A negative argument leaves that part of the style as it was, so SetStyle(2, -1, -1, c) changes
// only the shape and colour; every icon is then redrawn.
void CMarkerComboBox::SetStyle(int shape, int size, int pen, int colour)
{
    for (auto [value, field] : {std::pair{shape, &Style::shape}, std::pair{size, &Style::size},
                                std::pair{pen, &Style::pen}, std::pair{colour, &Style::colour}})
        if (value >= 0)
            m_style.*field = value;
    drawItems();
}

// Each icon draws shape i with the one shared size, pen and colour, so all icons follow the
// current style.
void CMarkerComboBox::drawItems()
{
    for (int i = 0; i < count(); ++i) {
        QPixmap icon(20, 20);
        icon.fill(Qt::white);
        QPainter painter(&icon);
        markers::DrawMarkerShape(painter, QPoint(10, 10), colourOf(uint32_t(m_style.colour)), i, m_style.size,
                                 m_style.pen);
        setItemIcon(i, QIcon(icon));
    }
}

// ---- CMarkerEditorDlg ----

QColor ChooseMarkerColour(const QColor& initial)
{
    // An invalid colour comes back when the dialog is cancelled, and the colour button's handler
    // then leaves the style alone.
    return QColorDialog::getColor(initial, QApplication::activeWindow());
}

// The chooser takes the current colour and returns the new one, or an invalid colour for no
// change.
CMarkerEditorDlg::CMarkerEditorDlg(ColourChooser chooseColour, QWidget* parent)
    : QDialog(parent), m_chooseColour(std::move(chooseColour))
{
    setWindowTitle(QStringLiteral("Marker Editor"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    m_shape = new CMarkerComboBox(this);
    m_shape->setObjectName(fw::ctrlName(IDC_SHAPE));
    // The combo offers four shapes; a circle still comes in through SetStyle.
    m_shape->FillShapes(4);
    const auto spin = [this](int id) {
        auto* s = new QSpinBox(this);
        s->setObjectName(fw::ctrlName(id));
        // A style value outside 1-10 is shown clamped, while m_style keeps the value, because
        // showStyle's signals are ignored.
        s->setRange(1, 10);
        return s;
    };
    m_size = spin(IDC_SIZE);
    m_pen = spin(IDC_PEN);
    const auto check = [this](int id, const char* text) {
        auto* c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(fw::ctrlName(id));
        return c;
    };
    m_visible = check(IDC_VISIBLE, "Visible");
    m_active = check(IDC_ACTIVE, "Active");
    m_auto = check(IDC_AUTO, "Auto");
    auto* colour = new QPushButton(QStringLiteral("..."), this);
    colour->setObjectName(fw::ctrlName(IDC_COLOUR));
    colour->setAutoDefault(false);
    m_swatch = new QWidget(this);
    m_swatch->setObjectName(fw::ctrlName(IDC_SWATCH));
    m_swatch->setFixedSize(24, 24);
    m_sample = new QWidget(this);
    m_sample->setObjectName(fw::ctrlName(IDC_SAMPLE));
    m_sample->setFixedSize(40, 40);
    grid->addWidget(new QLabel(QStringLiteral("Shape:"), this), 0, 0);
    grid->addWidget(m_shape, 0, 1);
    grid->addWidget(m_sample, 0, 2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Size:"), this), 1, 0);
    grid->addWidget(m_size, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pen Width:"), this), 2, 0);
    grid->addWidget(m_pen, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Colour:"), this), 3, 0);
    grid->addWidget(m_swatch, 3, 1);
    grid->addWidget(colour, 3, 2);
    grid->addWidget(m_visible, 4, 0);
    grid->addWidget(m_active, 4, 1);
    grid->addWidget(m_auto, 4, 2);

    // Each control's handler writes its value into m_style and reports its one field bit;
    // m_showing makes the handlers ignore the signals that showStyle's own settings raise, so
    // loading a style never counts as an edit.
    connect(m_shape, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 comes from showStyle or a cleared combo, not from a pick.
        if (m_showing || index < 0)
            return;
        m_style.shape = index;
        changed(kShape);
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_showing)
            return;
        m_style.size = v;
        changed(kSize);
    });
    connect(m_pen, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_showing)
            return;
        m_style.pen = v;
        changed(kPen);
    });
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = m_chooseColour(colourOf(m_style.colour));
        if (!c.isValid())
            return;
        // Stored as 0x00BBGGRR, the same layout the definitions use.
        m_style.colour = CFeatureDef::rgb(c.red(), c.green(), c.blue());
        changed(kColour);
    });
    for (const auto& [box, field, bit] : {std::tuple{m_visible, &Style::visible, int(kVisible)},
                                          std::tuple{m_active, &Style::active, int(kActive)},
                                          std::tuple{m_auto, &Style::autoTrack, int(kAuto)}})
        connect(box, &QCheckBox::toggled, this, [this, field = field, bit = bit](bool on) {
            if (m_showing)
                return;
            // Stored as 1 or 0, whatever the definition held before.
            m_style.*field = on ? 1 : 0;
            changed(bit);
        });
    // Puts the default style into the controls before any SetStyle.
    showStyle();
}

void CMarkerEditorDlg::SetStyle(const Style& style)
{
    m_style = style;
    // Only the shape and colour go to the combo, so its icons keep the combo's own size and pen.
    m_shape->SetStyle(style.shape, -1, -1, int(style.colour & 0xFFFFFF));
    showStyle();
}

void CMarkerEditorDlg::showStyle()
{
    m_showing = true;
    // Shapes outside the combo's four leave no item selected.
    m_shape->setCurrentIndex(m_style.shape >= 0 && m_style.shape < 4 ? m_style.shape : -1);
    m_size->setValue(m_style.size);
    m_pen->setValue(m_style.pen);
    m_visible->setChecked(m_style.visible != 0);
    m_active->setChecked(m_style.active != 0);
    m_auto->setChecked(m_style.autoTrack != 0);
    m_showing = false;
    // Repaints the swatch and sample, which paintEvent draws from m_style.
    update();
}

void CMarkerEditorDlg::changed(int fields)
{
    update();
    // The signal is queued, so the receiver runs after the control's own change has finished; it
    // reads GetStyle when it runs, so it sees the latest style together with the bits of this
    // change.
    QMetaObject::invokeMethod(this, [this, fields] { emit styleChanged(fields); }, Qt::QueuedConnection);
}

void CMarkerEditorDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // m_swatch and m_sample only reserve room in the layout; the dialog paints over their
    // rectangles, inset by one pixel. Their geometry is in the dialog's coordinates because they
    // are its direct children.
    const QRect swatch = m_swatch->geometry().adjusted(1, 1, -1, -1);
    painter.fillRect(swatch, colourOf(m_style.colour));
    const QRect sample = m_sample->geometry().adjusted(1, 1, -1, -1);
    painter.fillRect(sample, Qt::white);
    markers::DrawMarkerShape(painter, sample.center(), colourOf(m_style.colour), m_style.shape, m_style.size,
                             m_style.pen);
}

// ---- CFeatureEditorDlg ----

CFeatureEditorDlg::CFeatureEditorDlg(QObject* owner, QWidget* parent) : QDialog(parent), m_owner(owner)
{
    setWindowTitle(QStringLiteral("Feature Editor"));
    setModal(false);
    m_status = new QLabel(this);
    m_status->setObjectName(fw::ctrlName(IDC_STATUS));
    m_list = new CColorListCtrl(this);
    m_list->setObjectName(fw::ctrlName(IDC_LIST));
    // Several rows can be selected so that one style change reaches all of them in onStyleChanged.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The two Line columns are drawn lines two pixels wide, not headed columns.
    m_list->horizontalHeader()->setMinimumSectionSize(0);
    const auto button = [this](int id, const char* text, auto action) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(fw::ctrlName(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    // The owner does the adding, deleting and resetting and then hands the dialog new definitions;
    // Delete posts only after the user confirms.
    m_add = button(IDC_ADD, "Add", [this] { post(trackmsg::kFeaturesChanged, CAnalysisBasicDoc::kFeaturesAdd); });
    m_delete = button(IDC_DELETE, "Delete", [this] {
        if (fw::prompt().askYesNo(QStringLiteral("Are you sure you want to remove the selected feature(s)?"),
                                  QStringLiteral("Tavro")))
            post(trackmsg::kFeaturesChanged, CAnalysisBasicDoc::kFeaturesDelete);
    });
    // Row picks post the same message with a low field of 2 (see OnCellClicked), so 1 here tells
    // Clear apart.
    m_clear = button(IDC_CLEAR, "Clear", [this] { post(trackmsg::kFeatureListUpdate, 1); });
    m_close = button(IDC_CLOSE, "Close", [this] { close(); });
    // Apply, Reset and Style... are kept only by name; resizeEvent finds them again by their
    // control IDs.
    button(IDC_APPLY, "Apply", [this] { apply(); });
    button(IDC_RESET, "Reset", [this] { post(trackmsg::kFeaturesChanged, CAnalysisBasicDoc::kFeaturesReset); });
    button(IDC_STYLE, "Style...", [this] { showMarkerEditor(); });
    // One width only: the list's columns share it by their proportions. It is the narrowest that
    // shows every heading whole beside the list's frame and a vertical scroll bar.
    const int width = std::max(kWidth, listWidthForHeadings() + 2 * m_list->frameWidth() +
                                           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) + 10);
    // Minimum and maximum widths are equal, so the user can change only the height.
    setMinimumSize(width, 185);
    setMaximumWidth(width);
    resize(width, 300);
    rebuildColumns();
    // Shift and Ctrl clicks are left to the view's extended selection; OnCellClicked then neither
    // toggles a flag nor posts.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
        OnCellClicked(index.row(), index.column(), mods & (Qt::ShiftModifier | Qt::ControlModifier));
    });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        OnCellClicked(index.row(), index.column(), false);
        // Column 3 holds the marker, so a double click there opens the Marker Editor on that row's
        // style.
        if (index.column() == 3)
            showMarkerEditor();
    });
    // A child of this dialog, hidden until Style... or a marker double click shows it; its edits
    // reach the selected rows through onStyleChanged.
    m_marker = new CMarkerEditorDlg(ChooseMarkerColour, this);
    m_marker->hide();
    connect(m_marker, &CMarkerEditorDlg::styleChanged, this, &CFeatureEditorDlg::onStyleChanged);
    // With no definitions yet this shows the single placeholder row.
    refillList(false);
}

void CFeatureEditorDlg::SetStatusText(const QString& text) { m_status->setText(text); }

void CFeatureEditorDlg::post(uint32_t msg, int64_t wParam)
{
    // Posted, not sent, so the owner acts after this handler returns; without an owner the action
    // is dropped.
    if (m_owner)
        fw::postMessage(m_owner, msg, wParam, 0);
}

namespace {

// The heading and share in percent of each proportional column; Active takes what is left.
constexpr std::pair<const char*, int> kShares[] = {{"Number", 19}, {"Feature", 28}, {"Visible", 19}, {"Auto", 16}};
// 18 percent; columns of 2, 2 and 0 pixels take nothing from the shares.
constexpr int kActiveShare = 100 - 19 - 28 - 19 - 16;

} // namespace

int CFeatureEditorDlg::listWidthForHeadings() const
{
    const QHeaderView* header = m_list->horizontalHeader();
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    // The heading's text width plus twice the header margin and 4 pixels.
    const auto room = [&](const char* text) { return header->fontMetrics().horizontalAdvance(QLatin1String(text)) + margins; };
    // A column of share p gets (w - 2) x p / 100, truncated; the two Line columns take 4 of what
    // is left to Active.
    int width = 0;
    for (const auto& [text, share] : kShares)
        width = std::max(width, (room(text) * 100 + share - 1) / share + 3);
    // Active also loses the two Line columns and truncation of the others. Room 50 gives 5817 / 18
    // = 323, + 2 = 325; then the columns are 61, 90, 61 and 51, and Active = 325 - 61 - 2 - 90 - 2
    // - 61 - 51 = 58.
    width = std::max(width, ((room("Active") + 4 + 4) * 100 + kActiveShare - 1) / kActiveShare + 2);
    return width;
}

void CFeatureEditorDlg::rebuildColumns()
{
    auto* model = m_list->listModel();
    model->setColumnCount(0);
    // Never narrower than the headings need, even before the viewport has its real width.
    const int w = std::max(m_list->viewport()->width(), listWidthForHeadings());
    const int number = (w - 2) * 19 / 100, feature = (w - 2) * 28 / 100, visible = (w - 2) * 19 / 100,
              autoWidth = (w - 2) * 16 / 100;
    // Active takes the remainder, so the columns fill w exactly whatever was lost to truncation,
    // and it never goes below 0.
    const int active = std::max(w - number - 2 - feature - 2 - visible - autoWidth, 0);
    // Column 0 carries the item text at zero width; column 1 shows the number.
    m_list->InsertColumn(0, QString(), 0);
    m_list->InsertColumn(1, QStringLiteral("Number"), number);
    m_list->InsertColumn(2, QStringLiteral("Line"), 2);
    m_list->InsertColumn(3, QStringLiteral("Feature"), feature);
    m_list->InsertColumn(4, QStringLiteral("Line"), 2);
    m_list->InsertColumn(5, QStringLiteral("Visible"), visible);
    m_list->InsertColumn(6, QStringLiteral("Auto"), autoWidth);
    m_list->InsertColumn(7, QStringLiteral("Active"), active);
}

std::vector<bool> CFeatureEditorDlg::selectedRows() const
{
    // One entry per definition; view rows beyond them, such as the placeholder row when there are
    // none, are dropped.
    std::vector<bool> rows(size_t(std::max(m_definitions.GetItemCount(), 0)), false);
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        if (i.row() < int(rows.size()))
            rows[size_t(i.row())] = true;
    return rows;
}

void CFeatureEditorDlg::setSelectedRows(const std::vector<bool>& rows)
{
    m_list->clearSelection();
    auto* sel = m_list->selectionModel();
    // Entries past the list's last row are ignored, so a selection taken before rows were removed
    // is restored only as far as it still fits.
    for (int r = 0; r < int(rows.size()) && r < m_list->GetItemCount(); ++r)
        if (rows[size_t(r)])
            sel->select(m_list->listModel()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CFeatureEditorDlg::refillList(bool keepSelection)
{
    // Taken before DeleteAllItems, which would clear the selection.
    const std::vector<bool> selected = keepSelection ? selectedRows() : std::vector<bool>{};
    m_list->DeleteAllItems();
    const int count = m_definitions.GetItemCount();
    int largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, m_definitions.GetAt(0, i).halfSize);
    // The tallest marker sets every row's height: a halfSize of 10 gives 25 pixels, and nothing
    // goes below 16.
    m_list->verticalHeader()->setDefaultSectionSize(std::max(16, int(largest * 2.5)));
    // No selection is restored onto the placeholder row.
    if (count == 0) {
        m_list->InsertItem(0, QString());
        m_list->SetItemText(0, 1, QStringLiteral("No Feautures"));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const CFeatureDef d = m_definitions.GetAt(0, i);
        m_list->InsertItem(i, QString::number(i + 1));
        m_list->SetItemText(i, 1, QStringLiteral(" %1").arg(i + 1));
        // The two narrow "Line" columns are rules of colour 0 either side of the marker.
        for (int rule : {2, 4})
            m_list->SetItemSwatch(i, rule, QColor(Qt::black));
        m_list->SetItemMarker(i, 3, colorlist::Marker{d.halfSize, d.penWidth, d.shape, colourOf(d.colour)});
        // Only a value of exactly 1 draws the filled box.
        m_list->SetItemBitmap(i, kColumnVisible, colorlist::Bitmap{flagPicture(d.visible == 1, Qt::darkGreen), true});
        m_list->SetItemBitmap(i, kColumnAuto, colorlist::Bitmap{flagPicture(d.autoTrack == 1, Qt::blue), true});
        m_list->SetItemBitmap(i, kColumnActive, colorlist::Bitmap{flagPicture(d.active == 1, Qt::darkGreen), true});
    }
    if (keepSelection)
        setSelectedRows(selected);
}

void CFeatureEditorDlg::refresh(const CFrameDataSet<CFeatureDef>& definitions, int maxFeatures, int maxAutoFeatures,
                                bool restoreSelection, int selectedFeature)
{
    // Taken before the refill so that restoreSelection can put it back by row number.
    const std::vector<bool> selected = selectedRows();
    // Both copies become the document's set, so unapplied edits are dropped.
    m_definitions = m_handed = definitions;
    m_maxFeatures = maxFeatures;
    m_maxAuto = maxAutoFeatures;
    refillList(false);
    if (restoreSelection)
        setSelectedRows(selected);
    else
        selectRow(selectedFeature);
    // Makes the next click post its row even when it is the row last posted.
    m_selectionChanged = true;
    show();
}

void CFeatureEditorDlg::selectRow(int feature)
{
    // Out-of-range features leave the selection and the Marker Editor as they were.
    if (feature < 0 || feature >= m_definitions.GetItemCount())
        return;
    m_list->SelectSingleItem(feature);
    m_selectionChanged = true;
    showRowStyle(feature);
}

void CFeatureEditorDlg::follow(const CFrameDataSet<CFeatureDef>& definitions)
{
    // The fields the editor shows and edits.
    static constexpr int32_t CFeatureDef::*kEdited[] = {&CFeatureDef::shape, &CFeatureDef::halfSize,
                                                        &CFeatureDef::penWidth, &CFeatureDef::visible,
                                                        &CFeatureDef::active, &CFeatureDef::autoTrack};
    const auto sameShown = [](const CFeatureDef& a, const CFeatureDef& b) {
        return a.colour == b.colour
               && std::all_of(std::begin(kEdited), std::end(kEdited), [&](auto field) { return a.*field == b.*field; });
    };
    // A field the document has changed since it last handed the set wins; an unchanged one keeps
    // the user's edit. Handed shape 1, edited to 3: new shape 1 keeps 3, new shape 2 gives 2.
    // Fields the editor does not show, and rows outside either old set, come straight from the new
    // set.
    CFrameDataSet<CFeatureDef> merged = definitions;
    // Rows are redrawn only if the count changed or a shown value now differs from what the list
    // shows.
    bool shownChanged = definitions.GetItemCount() != m_definitions.GetItemCount();
    for (int r = 0; r < merged.GetItemCount(); ++r) {
        if (r >= m_handed.GetItemCount() || r >= m_definitions.GetItemCount())
            continue;
        CFeatureDef d = definitions.GetAt(0, r);
        const CFeatureDef handed = m_handed.GetAt(0, r), edited = m_definitions.GetAt(0, r);
        for (int32_t CFeatureDef::*field : kEdited)
            if (d.*field == handed.*field)
                d.*field = edited.*field;
        if (d.colour == handed.colour)
            d.colour = edited.colour;
        shownChanged = shownChanged || !sameShown(d, edited);
        merged.SetAt(0, r, d);
    }
    // The next merge compares against this set, not the one first handed.
    m_handed = definitions;
    m_definitions = merged;
    if (!shownChanged)
        return;
    refillList(true);
    // The Marker Editor shows the selected row as it is now.
    const std::vector<bool> rows = selectedRows();
    if (const auto first = std::find(rows.begin(), rows.end(), true); first != rows.end())
        showRowStyle(int(first - rows.begin()));
}

void CFeatureEditorDlg::showRowStyle(int row)
{
    if (row < 0 || row >= m_definitions.GetItemCount())
        return;
    const CFeatureDef d = m_definitions.GetAt(0, row);
    m_marker->SetStyle({d.shape, d.halfSize, d.penWidth, d.colour, d.visible, d.active, d.autoTrack});
}

void CFeatureEditorDlg::OnCellClicked(int row, int column, bool extendSelection)
{
    if (extendSelection || row < 0 || row >= m_definitions.GetItemCount())
        return;
    CFeatureDef d = m_definitions.GetAt(0, row);
    // Only the three flag columns toggle; any non-zero flag becomes 0.
    int32_t* flag = column == kColumnVisible ? &d.visible
                    : column == kColumnAuto  ? &d.autoTrack
                    : column == kColumnActive ? &d.active
                                              : nullptr;
    // Only a flag's change refills the rows: a refill between the two clicks of a double click
    // would take the row the view pressed away, and the double click with it.
    if (flag) {
        *flag = *flag ? 0 : 1;
        // Only a flag's change refills the rows.
        m_definitions.SetAt(0, row, d);
        refillList(true);
    }
    m_list->SelectSingleItem(row);
    showRowStyle(row);
    // Repeated clicks on the same row post once, unless a refresh or selectRow has happened since.
    if (row != m_lastPostedRow || m_selectionChanged) {
        m_lastPostedRow = row;
        // Row in the high bits, 2 in the low: row 3 gives 0x30002.
        post(trackmsg::kFeatureListUpdate, (int64_t(row) << 16) | 2);
    }
    m_selectionChanged = false;
}

void CFeatureEditorDlg::onStyleChanged(int fields)
{
    const CMarkerEditorDlg::Style& s = m_marker->GetStyle();
    const std::vector<bool> rows = selectedRows();
    for (int r = 0; r < int(rows.size()); ++r) {
        if (!rows[size_t(r)])
            continue;
        CFeatureDef d = m_definitions.GetAt(0, r);
        // Only the fields named in the bits are copied, so selected rows keep their own values for
        // the rest: a size change on three rows leaves their different colours alone.
        if (fields & CMarkerEditorDlg::kShape) d.shape = s.shape;
        if (fields & CMarkerEditorDlg::kColour) d.colour = s.colour;
        if (fields & CMarkerEditorDlg::kSize) d.halfSize = s.size;
        if (fields & CMarkerEditorDlg::kPen) d.penWidth = s.pen;
        if (fields & CMarkerEditorDlg::kVisible) d.visible = s.visible;
        if (fields & CMarkerEditorDlg::kActive) d.active = s.active;
        if (fields & CMarkerEditorDlg::kAuto) d.autoTrack = s.autoTrack;
        m_definitions.SetAt(0, r, d);
    }
    refillList(true);
}

void CFeatureEditorDlg::apply()
{
    int autoCount = 0;
    for (int i = 0; i < m_definitions.GetItemCount(); ++i)
        autoCount += m_definitions.GetAt(0, i).autoTrack != 0;
    // Counts every non-zero autoTrack; above the limit Apply goes on only if the user answers Yes.
    if (autoCount > m_maxAuto &&
        fw::prompt().show(QStringLiteral("Too many features, are you sure that you want to apply."),
                          QStringLiteral("Tavro"), fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning)
            != fw::Answer::Yes)
        return;
    // Sent, not posted: the owner finishes applying before apply returns.
    if (m_owner)
        fw::sendMessage(m_owner, trackmsg::kFeaturesChanged, CAnalysisBasicDoc::kFeaturesApply, 0);
}

void CFeatureEditorDlg::showMarkerEditor()
{
    const QRect frame = frameGeometry();
    const QSize size = m_marker->frameGeometry().size();
    const QScreen* screen = this->screen();
    // With no screen the bound is far away, so the editor always goes to the right.
    const int screenRight = screen ? screen->geometry().right() : 1 << 20;
    int x = frame.right() + 1;
    // Opens right of the dialog, or left with a 6-pixel gap when it would pass the screen's right
    // edge: frame right 799, width 300, screen right 1023 gives 1106 > 1023, so x = frame left -
    // 306.
    if (x + size.width() + 6 > screenRight)
        x = frame.left() - size.width() - 6;
    m_marker->move(x, frame.top());
    m_marker->show();
    m_marker->raise();
}

void CFeatureEditorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    // Three buttons per row, each a third of w - 20: at w = 320 they are 100 wide at x 5, 110 and
    // 215, leaving 5-pixel gaps and margins.
    const int third = (w - 20) / 3;
    m_status->setGeometry(5, 3, w - 10, 15);
    // One row more than the list's own buttons: Style..., Reset and Apply above them.
    m_list->setGeometry(5, 20, w - 10, h - 113);
    const QList<QPushButton*> upper = {fw::control<QPushButton>(this, IDC_STYLE),
                                       fw::control<QPushButton>(this, IDC_RESET),
                                       fw::control<QPushButton>(this, IDC_APPLY)};
    const int xs[3] = {5, third + 10, w - third - 5};
    for (int i = 0; i < 3; ++i) {
        upper[i]->setGeometry(xs[i], h - 84, third, 23);
        (i == 0 ? m_add : i == 1 ? m_delete : m_clear)->setGeometry(xs[i], h - 56, third, 23);
    }
    m_close->setGeometry(5, h - 28, w - 10, 23);
}

void CFeatureEditorDlg::done(int result)
{
    // The Marker Editor closes with the dialog rather than staying on screen.
    m_marker->hide();
    QDialog::done(result);
}
