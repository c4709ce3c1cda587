#pragma once
// The emulated devices' fault switches, thrown from the [Emulation] settings while the program
// runs, so a user can rehearse a failure (a camera unplugged in the middle of a recording, a card
// that stops answering, a full disk) and see what the program does with it, or give the timing
// card's event input the pulse a hand switch would. Part of the program's
// wiring: it alone reaches into the emulators.
//
// The settings file is watched; a switch acts on its device only when its value changes, and the
// devices are put back when the program ends (the timing card and the mount outlive it).
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class CTavroApp;
namespace emu {
class EmulatedBench;
}

class CFaultSwitches : public QObject {
    Q_OBJECT
public:
    CFaultSwitches(CTavroApp& app, std::shared_ptr<emu::EmulatedBench> bench);
    ~CFaultSwitches() override;

    // Reads the switches again and throws those that changed.
    void apply();
    // A switch's value as last thrown: "" while off, else "1", a camera list such as "1,3", the
    // GPS reply fault's word, or the last value of the event-input pulse.
    QString thrown(const QString& key) const;

private:
    // Every switch's value as the settings file has it now, in a single spelling.
    std::map<QString, QString> read() const;
    void apply(const std::map<QString, QString>& values);
    void watchFile();
    void rewatch();
    void change(const QString& key, const QString& from, const QString& to);
    void setCamera(const QString& key, int index, bool on);

    CTavroApp& m_app;
    std::shared_ptr<emu::EmulatedBench> m_bench;
    QFileSystemWatcher m_watcher;
    QString m_file;
    std::map<QString, QString> m_thrown;
};
