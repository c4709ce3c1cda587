/*
 * Presents the camera's active area and sends every change to the camera through ActiveAreaModel.
 * Each field, spin, Move, Jump and Reset action calls one model method that talks to the camera,
 * then applied() runs RefreshPreview, which sets the outline back to the region the model holds as
 * applied, reloads the fields and fetches a new live frame. The preview widget paints the sensor
 * shrunk by m_scale and turns mouse drags into Grab, DragBy and Release on the model; until
 * release only the outline and fields move. All widgets are built before Start, so a failed Start
 * leaves them on screen but empty.
 */
#include "camera/dialogs/ActiveAreaDlg.h"

#include "camera/CameraAbstract.h"
#include "camera/dialogs/CameraDialogHost.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {
// Most pixels the preview may take; the scale set after Start fits the whole sensor inside this
// box while keeping its shape.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 256;
} // namespace

// The sensor, scaled: the live picture in the applied region, the edited outline and its handles.
class CActiveAreaPreview : public QWidget {
public:
    // Mouse tracking lets mouseMoveEvent see the pointer with no button down, for the hover
    // colour.
    explicit CActiveAreaPreview(CActiveAreaDlg& dlg) : QWidget(&dlg), m_dlg(dlg) { setMouseTracking(true); }
    int hovered() const { return m_hovered; }

protected:
    // Turns a sensor region into preview pixels; right and bottom lie one past the region, so one
    // is taken off for QRect's inclusive corners: at scale 4 a region from 0 to 640 becomes pixels
    // 0 to 159.
    QRect scaled(const Region& r) const
    {
        const double s = m_dlg.m_scale;
        return QRect(QPoint(int(r.left / s), int(r.top / s)), QPoint(int(r.right / s) - 1, int(r.bottom / s) - 1));
    }
    // Before Start only the grey sensor shows. The picture is drawn into the applied region cut to
    // the sensor, so the outline can sit apart from it while an edit is pending.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(96, 96, 96));
        ActiveAreaModel& m = m_dlg.m_model;
        if (!m.started())
            return;
        if (!m_dlg.m_picture.isNull()) {
            Region a = m.applied();
            a = {std::max(0, a.left), std::max(0, a.top), std::min(m.sensorWidth(), a.right),
                 std::min(m.sensorHeight(), a.bottom)};
            p.drawImage(scaled(a), m_dlg.m_picture);
        }
        const QRect e = scaled(m.edited());
        p.setPen(QColor(255, 0, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(e);
        // Four-pixel handle squares at the corners, pulled inside the outline, and one at the
        // centre; the order matches HitTest's numbering, so m_hovered equal to index plus one
        // turns that square green.
        const QPoint corners[5] = {e.topLeft(), QPoint(e.right() - 3, e.top()), QPoint(e.right() - 3, e.bottom() - 3),
                                   QPoint(e.left(), e.bottom() - 3), e.center() - QPoint(2, 2)};
        for (int i = 0; i < 5; ++i)
            p.fillRect(QRect(corners[i], QSize(4, 4)), m_hovered == i + 1 ? QColor(0, 255, 0) : QColor(255, 0, 0));
    }
    // A press away from every handle is ignored. Grab fixes the anchor in sensor pixels and
    // m_start keeps the press point in widget pixels; later moves are measured from both.
    void mousePressEvent(QMouseEvent* e) override
    {
        ActiveAreaModel& m = m_dlg.m_model;
        const auto handle = m.HitTest(e->position().toPoint(), m_dlg.m_scale);
        if (handle == ActiveAreaModel::None)
            return;
        m.Grab(handle);
        m_start = e->position().toPoint();
    }
    // While grabbed, the whole offset from the press, times the scale, goes to DragBy, so rounding
    // does not build up move by move; at scale 4 a move of 10 pixels is 40 sensor pixels. The
    // fields follow the outline, but nothing reaches the camera until release. Without a grab,
    // only a change of hovered handle repaints.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ActiveAreaModel& m = m_dlg.m_model;
        if (m.grabbed() != ActiveAreaModel::None) {
            const QPoint d = e->position().toPoint() - m_start;
            m.DragBy(int(d.x() * m_dlg.m_scale), int(d.y() * m_dlg.m_scale));
            m_dlg.loadFields();
            update();
            return;
        }
        const int h = m.HitTest(e->position().toPoint(), m_dlg.m_scale);
        if (h != m_hovered) {
            m_hovered = h;
            update();
        }
    }
    // Release checks and sends the dragged window; applied() then reloads the outline from what
    // the model holds as applied.
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_dlg.m_model.grabbed() != ActiveAreaModel::None)
            m_dlg.applied(m_dlg.m_model.Release());
    }

private:
    CActiveAreaDlg& m_dlg;
    QPoint m_start;
    // Handle number under the pointer, 0 for none.
    int m_hovered = 0;
};

// The window-size callback holds host by reference, so the host must outlive this dialog.
CActiveAreaDlg::CActiveAreaDlg(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_type(cameraType),
      m_model(camera, cameraType, [&host](int w, int h) { host.imageSizeChanged(w, h); })
{
    setWindowTitle(QStringLiteral("Select Active Area"));
    m_preview = new CActiveAreaPreview(*this);
    m_sensorText = new QLabel(this);

    // One row for each of X, Y, W and H: the edit, up and down buttons and a step list, in columns
    // 1 to 4 after the label.
    auto* fields = new QGridLayout;
    const char* names[4] = {"X", "Y", "W", "H"};
    const char* spinTips[4] = {"Adjust X origin by X step size", "Adjust Y origin by Y step size",
                               "Adjust width by W step size", "Adjust height by H step size"};
    const char* listTips[4] = {"Adjust step size for X moves", "Adjust step size for Y moves",
                               "Adjust step size for width changes", "Adjust step size for height changes"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setValidator(new QIntValidator(-100000, 100000, edit));
        edit->setObjectName(QString::fromLatin1(names[i]));
        m_fields[size_t(i)] = edit;
        auto* steps = new QComboBox(this);
        steps->setToolTip(QString::fromLatin1(listTips[i]));
        m_steps[size_t(i)] = steps;
        auto* up = new QToolButton(this);
        auto* down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setToolTip(QString::fromLatin1(spinTips[i]));
        down->setToolTip(QString::fromLatin1(spinTips[i]));
        m_spin[size_t(i * 2)] = up;
        m_spin[size_t(i * 2 + 1)] = down;
        fields->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i, 0);
        fields->addWidget(edit, i, 1);
        fields->addWidget(up, i, 2);
        fields->addWidget(down, i, 3);
        fields->addWidget(steps, i, 4);
        // Ignored before Start and when the text equals the outline's current value, so leaving an
        // untouched field sends nothing and shows no prompt. Otherwise one model call sends that
        // value and the dialog refreshes.
        connect(edit, &QLineEdit::editingFinished, this, [this, i] {
            if (!m_model.started() || fieldValue(i) == std::array<int, 4>{m_model.edited().left, m_model.edited().top,
                                                                            m_model.edited().width(),
                                                                            m_model.edited().height()}[size_t(i)])
                return;
            bool ok = false;
            switch (i) {
            case 0: ok = m_model.ApplyX(fieldValue(0)); break;
            case 1: ok = m_model.ApplyY(fieldValue(1)); break;
            case 2: ok = m_model.ApplyW(fieldValue(2)); break;
            default: ok = m_model.ApplyH(fieldValue(3)); break;
            }
            applied(ok);
        });
        // Up adds the X step to X but takes the Y step off Y, moving the area up the picture; for
        // W and H it grows the size by the chosen step, split across both sides.
        connect(up, &QToolButton::clicked, this, [this, i] {
            if (i == 0) {
                m_model.MoveOutline(step(0), 0);
                applied(m_model.ApplyMove());
            } else if (i == 1) {
                m_model.MoveOutline(0, -step(1));
                applied(m_model.ApplyMove());
            } else {
                applied(i == 2 ? m_model.SpinWidth(true, step(2)) : m_model.SpinHeight(true, step(3)));
            }
        });
        // Down mirrors up: X moves left, Y moves down, W and H shrink.
        connect(down, &QToolButton::clicked, this, [this, i] {
            if (i == 0) {
                m_model.MoveOutline(-step(0), 0);
                applied(m_model.ApplyMove());
            } else if (i == 1) {
                m_model.MoveOutline(0, step(1));
                applied(m_model.ApplyMove());
            } else {
                applied(i == 2 ? m_model.SpinWidth(false, step(2)) : m_model.SpinHeight(false, step(3)));
            }
        });
    }

    // The Move grid: the outline alone moves; the middle button applies the move.
    auto* moves = new QGridLayout;
    const char* moveTips[8] = {"Move region up and left using (X,Y) step size", "Move region up using Y step size",
                               "Move region up and right using (X,Y) step size", "Move region left using X step size",
                               "Move region right using X step size", "Move region down and left using (X,Y) step size",
                               "Move region down using Y step size", "Move region down and right using (X,Y) step size"};
    // Signs of each arrow's X and Y step; moveCell places the eight arrows round the 3 by 3 grid,
    // leaving cell 4, the middle, for the Move button.
    const int moveDir[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const int moveCell[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    const char* moveText[8] = {"\u2196", "\u2191", "\u2197", "\u2190", "\u2192", "\u2199", "\u2193", "\u2198"};
    for (int i = 0; i < 8; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(moveText[i]));
        b->setToolTip(QString::fromLatin1(moveTips[i]));
        m_move[size_t(i)] = b;
        moves->addWidget(b, moveCell[i] / 3, moveCell[i] % 3);
        const int dx = moveDir[i][0], dy = moveDir[i][1];
        // Arrows move only the outline and fields; the camera sees the move when Move applies it.
        // Any refresh before that puts the outline back on the applied region and drops the move.
        connect(b, &QToolButton::clicked, this, [this, dx, dy] {
            m_model.MoveOutline(dx * step(0), dy * step(1));
            loadFields();
            m_preview->update();
        });
    }
    m_moveApply = new QPushButton(QStringLiteral("Move"), this);
    m_moveApply->setToolTip(QStringLiteral("Set active area to current region"));
    moves->addWidget(m_moveApply, 1, 1);
    connect(m_moveApply, &QPushButton::clicked, this, [this] { applied(m_model.ApplyMove()); });

    auto* jumps = new QGridLayout;
    const char* jumpTips[9] = {"Put active area in top-left",    "Put active area in top-center",
                               "Put active area in top-right",   "Put active area in left-center",
                               "Put active area in center",      "Put active area in right-center",
                               "Put active area in lower-left",  "Put active area in bottom-center",
                               "Put active area in bottom-right"};
    // Buttons go in row-major order, so index i is the place Jump reads as column i % 3 and row i
    // / 3.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QPushButton(QStringLiteral("\u25a0"), this);
        b->setToolTip(QString::fromLatin1(jumpTips[i]));
        b->setAutoDefault(false);
        m_jump[size_t(i)] = b;
        jumps->addWidget(b, i / 3, i % 3);
        connect(b, &QPushButton::clicked, this, [this, i] { applied(m_model.Jump(i)); });
    }

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    auto* accept = new QPushButton(QStringLiteral("Accept"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_refresh->setToolTip(QStringLiteral("Refresh image display in active area"));
    m_reset->setToolTip(QStringLiteral("Reset to values when window was opened"));
    cancel->setToolTip(QStringLiteral("Cancel changes and close window"));
    accept->setToolTip(QStringLiteral("Accept changes and close window"));
    // With auto-default off, Return does not click a focused button and reaches keyPressEvent,
    // which applies all fields.
    for (QPushButton* b : {m_refresh, m_reset, accept, cancel, m_moveApply})
        b->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, &CActiveAreaDlg::RefreshPreview);
    connect(m_reset, &QPushButton::clicked, this, [this] { applied(m_model.Reset()); });
    connect(accept, &QPushButton::clicked, this, &CActiveAreaDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CActiveAreaDlg::reject);

    auto* controls = new QVBoxLayout;
    controls->addLayout(fields);
    controls->addLayout(moves);
    controls->addLayout(jumps);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_refresh, m_reset, accept, cancel})
        buttons->addWidget(b);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_preview);
    left->addWidget(m_sensorText);
    left->addStretch();
    top->addLayout(left);
    top->addLayout(controls);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // If the camera cannot be read the model has already shown why; the lists stay empty, the
    // scale stays 1 and the preview keeps painting grey.
    if (!m_model.Start())
        return;
    m_sensorText->setText(m_model.sensorText());
    // Each item carries its number as data for step(); the first item, a single step, becomes
    // current once added.
    const std::vector<int> lists[4] = {m_model.stepsX(), m_model.stepsY(), m_model.stepsW(), m_model.stepsH()};
    for (int i = 0; i < 4; ++i)
        for (int v : lists[i])
            m_steps[size_t(i)]->addItem(QString::number(v), v);
    // The larger ratio wins so both sides fit: a 1280 by 1024 sensor gives 4 and a 320 by 256
    // preview, a 512 by 512 one gives 2 and 256 by 256.
    m_scale = std::max(double(m_model.sensorWidth()) / kPreviewWidth, double(m_model.sensorHeight()) / kPreviewHeight);
    m_preview->setFixedSize(int(m_model.sensorWidth() / m_scale), int(m_model.sensorHeight() / m_scale));
    RefreshPreview();
}

CActiveAreaDlg::~CActiveAreaDlg() = default;

QWidget* CActiveAreaDlg::preview() const { return m_preview; }

// Text that is empty or not a number reads as 0.
int CActiveAreaDlg::fieldValue(int i) const { return m_fields[size_t(i)]->text().toInt(); }

// An empty list gives 0, so the step buttons then change nothing.
int CActiveAreaDlg::step(int i) const { return m_steps[size_t(i)]->currentData().toInt(); }

// Shows the edited outline, not the applied one, so during a drag or arrow move the fields show
// the pending region.
void CActiveAreaDlg::loadFields()
{
    const Region e = m_model.edited();
    const int values[4] = {e.left, e.top, e.width(), e.height()};
    for (int i = 0; i < 4; ++i)
        m_fields[size_t(i)]->setText(QString::number(values[i]));
}

void CActiveAreaDlg::applied(bool)
{
    // Whatever the camera said, the fields show what it holds now.
    if (!m_batch)
        RefreshPreview();
}

// Does nothing before Start. Otherwise the outline and fields snap back to the applied region
// first, so they are right even when the frame below cannot be read, in which case the old picture
// stays.
void CActiveAreaDlg::RefreshPreview()
{
    if (!m_model.started())
        return;
    m_model.setEdited(m_model.applied());
    loadFields();
    m_preview->update();
    int colour = 0;
    if (m_camera.IsColor(&colour) != 0)
        return;
    // For camera types 2, 7 and 9, a colour camera whose depth mode has anything in bits 8 to 15
    // is shown in grey.
    if (colour && (m_type == 2 || m_type == 7 || m_type == 9)) {
        int depth = 0;
        if (m_camera.GetDepthMode(&depth) != 0)
            return;
        if ((depth >> 8) & 0xFF)
            colour = 0;
    }
    int w = 0, h = 0, bytes = 0;
    // A first call with no buffer gets the byte count, so the buffer can be sized before the
    // second call reads the frame.
    if (m_camera.GetImageSize(&w, &h) != 0 || m_camera.GetLiveFrame(&bytes, nullptr) != 0 || bytes <= 0)
        return;
    // The buffer is kept between refreshes; it grows only.
    if (m_frame.size() < size_t(bytes))
        m_frame.resize(size_t(bytes));
    if (m_camera.GetLiveFrame(&bytes, m_frame.data()) != 0)
        return;
    // In a turned orientation the picture is as wide as the reported image height and as tall as
    // its width.
    if (m_model.orientation().turned())
        std::swap(w, h);
    // Rows are padded to four bytes: 321 grey pixels take 324 bytes, 321 colour pixels 963 bytes
    // padded to 964. A frame shorter than all its rows is left unshown.
    const int row = colour ? (w * 3 + 3) / 4 * 4 : (w + 3) / 4 * 4;
    if (int64_t(row) * h > bytes)
        return;
    // A bitmap body: the bottom row first. The picture is made again only when its size or kind
    // changes; a refresh copies rows into it.
    const QImage::Format format = colour ? QImage::Format_BGR888 : QImage::Format_Grayscale8;
    if (m_picture.size() != QSize(w, h) || m_picture.format() != format)
        m_picture = QImage(w, h, format);
    // Only the pixel bytes of each row are copied, not its padding; buffer row y lands on picture
    // line h - 1 - y.
    const size_t used = size_t(colour ? w * 3 : w);
    for (int y = 0; y < h; ++y)
        std::memcpy(m_picture.scanLine(h - 1 - y), m_frame.data() + int64_t(y) * row, used);
    m_preview->update();
}

// Return or Enter sends all four fields as one window, even from inside a field; the key is used
// up even before Start. Other keys, such as Escape, go to QDialog.
void CActiveAreaDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_model.started()) {
            m_batch = true;
            const bool ok = m_model.ApplyFields(fieldValue(0), fieldValue(1), fieldValue(2), fieldValue(3));
            m_batch = false;
            applied(ok);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// Keeps the typed values as the edited region for the caller; nothing is sent, so the camera holds
// the last window applied.
void CActiveAreaDlg::accept()
{
    m_model.setEdited(Region::of(fieldValue(0), fieldValue(1), fieldValue(2), fieldValue(3)));
    QDialog::accept();
}

// Sends the window found at opening back; the dialog closes whether or not the camera takes it.
void CActiveAreaDlg::reject()
{
    if (m_model.started())
        m_model.Reset();
    QDialog::reject();
}

// Modal and on the stack: the model and picture are gone when this returns.
bool RunActiveAreaDialog(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent)
{
    CActiveAreaDlg dlg(camera, cameraType, host, parent);
    return dlg.exec() == QDialog::Accepted;
}
