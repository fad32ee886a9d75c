#pragma once

#include "vl_lib/com/auto_reply_host.h"
#include "vl_lib/com/com_process.h"
#include "vl_lib/com/com_state.h"
#include "vl_lib/com/recv_file.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class AutoReplyList;
class QTimer;

// One port entry: a serial port as the user keeps it in the port list, with its line
// settings, send and receive options and auto-reply choice (saved in comList.jsn), and its
// runtime companions: the driver, the counters, the receive text, the activity countdowns,
// the receive file and the repeat-send timer.
//
// Received frames become display lines appended to recvText, announced on the bus and
// written to the receive file; sends are written by the driver's writer thread and are
// echoed and counted when their bytes are written.
class Com : public QObject, public AutoReplyHost {
    Q_OBJECT
public:
    static constexpr qsizetype maxRecvText = 524288;

    // The saved settings other than the port name, with their defaults.
    struct Settings {
        std::optional<QString> id{};
        int baudrate = 115200;
        int databits = 8;
        int stopbits = 1;
        QString parity = QStringLiteral("None");
        int gapTime = 50;
        bool sendHex = false;
        bool sendReturn = false;
        bool sendRepeat = false;
        int sendRepeatMs = 100;
        bool sendFile = false;
        QString sendFileName{};
        QString sendStr{};
        bool recvHex = false;
        bool recvTimeFlag = false;
        bool showSend = false;
        bool recvSave = false;
        QString recvFileName{};
        bool autoReplyEnable = false;
        std::optional<QString> autoReplyName{};
    };

    explicit Com(const QString &com);
    Com(const QString &com, const Settings &settings);
    ~Com() override;

    // Reads every member first, so an unreadable object makes no entry. Throws VlError
    // naming the member for a missing required member or a member of the wrong type.
    static std::shared_ptr<Com> fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // An independent twin with the same settings and id, a closed driver of its own, new
    // counters and an empty receive text.
    static std::shared_ptr<Com> from(const Com &other);
    // Takes over an edited twin's settings (not id, not sendStr); nothing when the ids differ.
    void copy(const Com &other);
    Settings settings() const;

    // Settings that are forwarded to the driver.
    const QString &com() const { return m_com; }
    void setCom(const QString &com);
    int baudrate() const { return m_baudrate; }
    void setBaudrate(int baudrate);
    int databits() const { return m_databits; }
    void setDatabits(int databits);
    int stopbits() const { return m_stopbits; }
    void setStopbits(int stopbits);
    const QString &parity() const { return m_parity; }
    void setParity(const QString &parity);
    // Resolves the list by name; an unknown or empty name drops the choice and switches
    // auto-reply off.
    const std::optional<QString> &autoReplyName() const { return m_autoReplyName; }
    void setAutoReplyName(const std::optional<QString> &name);

    QString getParameters() const;
    QString getParityShort() const;

    // Port.
    bool isConnected() const;
    // True at once when already connected. With saving on, a fresh receive file is prepared.
    bool doConnect();
    void doDisconnect();

    // Receiving.
    void onFrame(const QByteArray &frame);
    void didRecved(const QByteArray &bytes);
    QString showRecv(const QByteArray &bytes, const QString &tag) const;
    void addRecved(const QString &text);
    void doRecvSave(const QString &text);
    // The last maxRecvText characters of display text.
    const QString &recvText() const;
    void cleanRecved();

    // Sending.
    void doSendBytes(const QByteArray &bytes);
    // The number of byte values built from text (0: nothing sent).
    int doSend(const QString &text);
    int doSendStr();
    void doSendFile();
    void startRepeatTimer();
    void stopRepeatTimer();
    bool isRepeating() const { return m_repeatTimer != nullptr; }

    // Script support for auto-reply rules.
    std::optional<QByteArray> &jsVars() override { return m_jsVars; }
    void doJsLogSave(const QString &text) override;

    QString id;
    int gapTime = 50;
    bool sendHex = false;
    bool sendReturn = false;
    bool sendRepeat = false;
    int sendRepeatMs = 100;
    bool sendFile = false;
    QString sendFileName;
    QString sendStr;
    bool recvHex = false;
    bool recvTimeFlag = false;
    bool showSend = false;
    bool recvSave = false;
    QString recvFileName;
    std::optional<QString> recvFilePath;
    bool autoReplyEnable = false;
    std::shared_ptr<AutoReplyList> autoReplyList;
    ComState comState;
    ComProcess comProcess;
    int sendActive = 0;
    int recvActive = 0;
    std::optional<QString> jsLogPath;

private:
    void sendDone(const QByteArray &bytes, const PortWriter::Result &result);
    void showText(const QString &text);
    void sendReplies(const QByteArray &frame);
    void portLost();

    QString m_com;
    int m_baudrate = 115200;
    int m_databits = 8;
    int m_stopbits = 1;
    QString m_parity;
    std::optional<QString> m_autoReplyName;
    std::optional<QByteArray> m_jsVars;
    mutable QString m_recvText;
    RecvFile m_recvFile;
    QTimer *m_repeatTimer = nullptr;
};
