// The CalDAV client's safety rules against a local server that misbehaves on purpose.
#include "davclient.h"
#include "davfakeserver.h"
#include "davxml.h"
#include "floodserver.h"
#include "syncengine.h"

#include "testhome.h"
#include <QSqlDatabase>

#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Turns the client's callback into a plain return value: it sends one PROPFIND with Depth 1, then
// runs the event loop until the reply is copied out. The accepted list goes straight to send() and
// names the HTTP error statuses that the caller wants to handle itself. If nothing arrives, the
// result carries the error "no answer", which the tests comparing status, failure or text will not
// match.
DavClient::Reply sendAndWait(DavClient &client, const QUrl &url, const QList<int> &accepted = {})
{
    DavClient::Reply out;
    bool done = false;
    client.send(
        "PROPFIND", url, DavXml::propfindEtags(), { { "Depth", "1" } },
        [&](const DavClient::Reply &r) {
            out = r;
            done = true;
        },
        accepted);
    // The wait keeps processing events, which the client's network code needs in order to make
    // progress. Its 15 seconds must stay well above the 2 second deadline some tests set, or this
    // limit would end the request first.
    if (!QTest::qWaitFor([&] { return done; }, 15000))
        out.error = QStringLiteral("no answer");
    return out;
}

} // namespace

// The tests share no fields. Those that use the network build their own server and client as
// locals, so remembered sign-in state and request counts start fresh in each data row. The request
// deadline is the one setting changed beyond a single client, and DeadlineFor restores it. The two
// tests that open a database also remove its named connection themselves.
class TstDavClient : public QObject
{
    Q_OBJECT

public:
    explicit TstDavClient(TestHome &) { }

private slots:
    void onlyHttpsLeavesTheMachine_data();
    void onlyHttpsLeavesTheMachine();
    void redirects_data();
    void redirects();
    void bodiesAreBounded();
    void chunkedBodyIsCutAtTheCap();
    void drippingAnswerMeetsTheDeadline();
    void syncAfterADrippingServerRuns();
    void untrustedCertificateIsRefused();
    void multistatusReadsWhatMatters();
    void forbiddenTellsADroppedTokenFromARefusal_data();
    void forbiddenTellsADroppedTokenFromARefusal();
    void digestChallengeIsAnsweredOnce_data();
    void digestChallengeIsAnsweredOnce();
    void digestForgetsTheOldAccount();
    void discoveryOutlivesAWellKnownRedirectAway();
};

// The rule in rows: https may go to any named host, while plain http is allowed just for this
// machine. A LAN address is still another machine. The name 127.0.0.1.example.com shows why the
// whole host must be compared: a test on its beginning would let a remote server through.
void TstDavClient::onlyHttpsLeavesTheMachine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https remote") << "https://dav.example.com/" << true;
    QTest::newRow("http remote") << "http://dav.example.com/" << false;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:5232/" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:5232/" << true;
    QTest::newRow("http localhost") << "http://localhost/" << true;
    QTest::newRow("http private LAN") << "http://192.168.1.10/" << false;
    QTest::newRow("http name ending like loopback") << "http://127.0.0.1.example.com/" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
    QTest::newRow("no host") << "https:///path" << false;
}

// The check is a static call on the address, so no row here opens a connection.
void TstDavClient::onlyHttpsLeavesTheMachine()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(DavClient::isAllowedAddress(QUrl(url)), allowed);
}

// The requests column counts what reaches the server: the first request plus one for each redirect
// followed. Three hops therefore make four requests, the most the client will send along one
// chain.
void TstDavClient::redirects_data()
{
    QTest::addColumn<int>("hops"); // same-origin redirects before the answer
    QTest::addColumn<bool>("away"); // the first redirect goes to another origin
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("requests");
    QTest::newRow("two hops at home") << 2 << false << true << 3;
    QTest::newRow("three hops at home") << 3 << false << true << 4;
    // Also four requests: the first and three followed hops. The fourth redirect is received but
    // not followed.
    QTest::newRow("four hops are too many") << 4 << false << false << 4;
    // One request, because the redirect is refused before anything is sent to its target.
    QTest::newRow("to another origin") << 1 << true << false << 1;
}

// Queued answers are served first, in order, and the answer set with setAnswer() comes once they
// are used up. With two hops the server sends two 301 answers and then the 207.
void TstDavClient::redirects()
{
    QFETCH(int, hops);
    QFETCH(bool, away);
    QFETCH(bool, ok);
    QFETCH(int, requests);
    DavFakeServer fake;
    const QUrl home(fake.address() + QStringLiteral("/"));
    for (int i = 0; i < hops; ++i) {
        // The name localhost with the same port leads back to this machine, yet it counts as
        // another origin, so the row needs no second server.
        const QByteArray target = away
            ? QByteArray("http://localhost:") + QByteArray::number(home.port()) + "/x/"
            : QByteArray("/hop") + QByteArray::number(i) + "/";
        fake.queueAnswer("HTTP/1.1 301 Moved Permanently", "Location: " + target + "\r\n", {});
    }
    fake.setAnswer("HTTP/1.1 207 Multi-Status", "Content-Type: application/xml\r\n",
                   "<d:multistatus xmlns:d=\"DAV:\"/>");
    DavClient client;
    client.setAccount(home, QStringLiteral("u"), QStringLiteral("p"));
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.ok(), ok);
    // Too many hops and a foreign origin are reported alike, as Unsafe.
    if (!ok)
        QCOMPARE(r.failure, DavClient::Failure::Unsafe);
    else
        QCOMPARE(r.status, 207);
    QCOMPARE(fake.requestCount(), requests);
    // The password goes only where the account is.
    for (const QByteArray &head : fake.requestHeads())
        QVERIFY(head.contains("Authorization: Basic"));
}

// Beyond the failure code, the body must be empty: the part that did arrive is not handed on,
// where it could be taken for a whole answer.
void TstDavClient::bodiesAreBounded()
{
    DavFakeServer fake;
    fake.setMode(DavFakeServer::Mode::Huge);
    DavClient client;
    const QUrl home(fake.address() + QStringLiteral("/"));
    client.setAccount(home, {}, {});
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.failure, DavClient::Failure::TooLarge);
    QVERIFY(r.body.isEmpty());
}

// The server offers 1 GiB in chunks. The limit of 64 MiB checked at the end is a sixteenth of
// that: loose enough for socket buffers, tight enough to show that the client hung up early. It
// does not pin the exact cap.
void TstDavClient::chunkedBodyIsCutAtTheCap()
{
    // No length up front: only the bytes as they come can tell the answer is too large.
    FloodServer flood(1024LL * 1024 * 1024, FloodServer::Chunked);
    QVERIFY(!flood.address().isEmpty());
    DavClient client;
    const QUrl home(flood.address() + QStringLiteral("/"));
    client.setAccount(home, {}, {});
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.failure, DavClient::Failure::TooLarge);
    QCOMPARE(r.error, QStringLiteral("Server error: answer too large"));
    QVERIFY(r.body.isEmpty());
    // The client hung up soon after the cap instead of draining the server: what it took
    // is the cap, its read buffer and the sockets' own, far from the gigabyte on offer.
    QVERIFY2(flood.bytesSent() < 64LL * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes taken").arg(flood.bytesSent())));
}

namespace {

// Puts the request deadline back however a test ends.
struct DeadlineFor
{
    // The old value is saved in the initializer, before the body overwrites it. Give the object a
    // name: an unnamed temporary would be destroyed at once and put the old deadline back before
    // the request is sent.
    explicit DeadlineFor(int ms)
        : saved(DavClient::deadlineMs())
    {
        // deadlineMs() returns a reference to a static setting, so this assignment reaches clients
        // created elsewhere in the process, including the one inside a SyncEngine.
        DavClient::deadlineMs() = ms;
    }
    ~DeadlineFor() { DavClient::deadlineMs() = saved; }
    int saved;
};

// Dripping this out has to take longer than the 2 second deadline, so a much shorter body could
// arrive in time and defeat both tests that use it. It is well formed, which leaves lateness as
// the one reason to reject it.
const QByteArray dripBody = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"><response>"
                            "<href>/</href><status>HTTP/1.1 200 OK</status></response>"
                            "</multistatus>";

} // namespace

void TstDavClient::drippingAnswerMeetsTheDeadline()
{
    // Every byte would reset an inactivity timer; only a deadline ends this answer.
    DavFakeServer fake;
    fake.setMode(DavFakeServer::Mode::Drip);
    fake.setAnswer("HTTP/1.1 207 Multi-Status", "Content-Type: application/xml\r\n", dripBody);
    // Set before the request goes out. The 2000 ms appear as "2 s" in the error text, so changing
    // this number means changing that string too.
    const DeadlineFor deadline(2000);
    DavClient client;
    const QUrl home(fake.address() + QStringLiteral("/"));
    client.setAccount(home, {}, {});
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.error, QStringLiteral("Server error: no answer in 2 s"));
    QCOMPARE(r.failure, DavClient::Failure::Timeout);
    // The bytes that had dripped in by then are thrown away, not returned as a short answer.
    QVERIFY(r.body.isEmpty());
}

// Shows that a hanging sync cannot block the one queued behind it. The first sync runs into the
// deadline, the server is then switched to a quick 503, and the second sync must reach it and
// finish with that status.
void TstDavClient::syncAfterADrippingServerRuns()
{
    DavFakeServer fake;
    fake.setMode(DavFakeServer::Mode::Drip);
    fake.setAnswer("HTTP/1.1 207 Multi-Status", "Content-Type: application/xml\r\n", dripBody);
    const DeadlineFor deadline(2000);
    // A named connection, kept apart from the default one. The engine below is built with the same
    // name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("drip"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    {
        // The inner block destroys the engine and the spy before the connection is closed and
        // removed.
        SyncEngine engine(QStringLiteral("drip"));
        engine.setAccount(QUrl(fake.address() + QStringLiteral("/")), QStringLiteral("anna"),
                          QStringLiteral("pw"));
        // The spy has to exist before syncNow(), or an early signal would be missed.
        QSignalSpy finished(&engine, &SyncEngine::finished);
        engine.syncNow();
        // A save made meanwhile queues the next sync behind the one that hangs.
        engine.syncNow();
        QVERIFY(finished.wait(15000));
        // The first emission's first argument, unpacked from its QVariant.
        QCOMPARE(finished.first().first().value<SyncEngine::Outcome>(),
                 SyncEngine::Outcome::ServerError);
        QCOMPARE(engine.status(), QStringLiteral("Server error: no answer in 2 s"));
        // The server mends; the queued sync now reaches it and ends on its answer.
        fake.setMode(DavFakeServer::Mode::Canned);
        fake.setAnswer("HTTP/1.1 503 Service Unavailable", {}, {});
        // Read before the event loop runs again, so a higher count later shows that the queued
        // sync sent a request of its own instead of repeating the old failure.
        const int before = fake.requestCount();
        // Waits for a total of two signals, one for each syncNow() call.
        QVERIFY(QTest::qWaitFor([&] { return finished.size() == 2; }, 15000));
        QVERIFY(fake.requestCount() > before);
        QVERIFY2(engine.status().contains(QLatin1String("503")), qPrintable(engine.status()));
    }
    db.close();
    // The local handle is cleared first, since Qt warns if a connection is removed while a handle
    // to it remains.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("drip"));
}

// Runs a real TLS server on loopback with a freshly made self-signed certificate. The client must
// refuse it during the handshake, before it sends the request that would carry the password.
void TstDavClient::untrustedCertificateIsRefused()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is not installed (Debian package openssl); it makes the test certificate");
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt has no TLS backend here");
    // A certificate nobody vouches for, made afresh so no key lives in the sources.
    QTemporaryDir dir;
    QProcess make;
    make.start(openssl,
               { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                 QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                 QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                 QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")) });
    QVERIFY(make.waitForFinished(20000));
    QCOMPARE(make.exitCode(), 0);
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> certs
        = QSslCertificate::fromPath(dir.filePath(QStringLiteral("cert.pem")));
    // Checked because certs.first() below needs a list that is not empty.
    QCOMPARE(certs.size(), 1);

    QSslServer tls;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certs.first());
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    tls.setSslConfiguration(config);
    // Port 0 lets the system pick a free port, which the client's address reads back through
    // serverPort().
    QVERIFY(tls.listen(QHostAddress::LocalHost, 0));
    // Counts application bytes after decryption. Handshake traffic does not show up here, so any
    // value above zero means that request data got through.
    int decrypted = 0;
    connect(&tls, &QSslServer::pendingConnectionAvailable, this, [&] {
        while (QTcpSocket *s = tls.nextPendingConnection())
            connect(s, &QIODevice::readyRead, s,
                    [&decrypted, s] { decrypted += int(s->readAll().size()); });
    });

    DavClient client;
    const QUrl home(QStringLiteral("https://127.0.0.1:%1/").arg(tls.serverPort()));
    client.setAccount(home, QStringLiteral("u"), QStringLiteral("secret"));
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.failure, DavClient::Failure::Tls);
    QVERIFY(r.error.startsWith(QStringLiteral("Secure connection refused")));
    // Nothing, the password least of all, went over the refused connection.
    QCOMPARE(decrypted, 0);
}

// One answer with three kinds of entry: a calendar for to-dos, a calendar for events, and a
// removed item. The first entry also has a second propstat with 404 for a missing etag, which must
// not spoil the properties found with 200. The third has its status directly in the response, and
// that is the 404 the test reads.
void TstDavClient::multistatusReadsWhatMatters()
{
    const QByteArray body
        = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
          "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><response><href>/anna/shop/</href>"
          "<propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>"
          "<displayname>Weekly &amp; more</displayname><C:supported-calendar-component-set>"
          "<C:comp name=\"VTODO\"/></C:supported-calendar-component-set></prop>"
          "<status>HTTP/1.1 200 OK</status></propstat><propstat><prop><getetag/></prop>"
          "<status>HTTP/1.1 404 Not Found</status></propstat></response>"
          "<response><href>/anna/events/</href><propstat><prop><resourcetype><collection/>"
          "<C:calendar/></resourcetype><C:supported-calendar-component-set>"
          "<C:comp name=\"VEVENT\"/></C:supported-calendar-component-set></prop>"
          "<status>HTTP/1.1 200 OK</status></propstat></response>"
          "<response><href>/anna/shop/gone.ics</href><status>HTTP/1.1 404 Not Found</status>"
          "</response><sync-token>http://radicale/sync/42</sync-token></multistatus>";
    const DavXml::Multistatus ms = DavXml::parse(body);
    QVERIFY(ms.ok);
    QCOMPARE(ms.entries.size(), 3);
    QCOMPARE(ms.entries[0].displayName, QStringLiteral("Weekly & more"));
    QVERIFY(ms.entries[0].calendar && ms.entries[0].todos);
    QVERIFY(ms.entries[1].calendar && !ms.entries[1].todos);
    QCOMPARE(ms.entries[2].status, 404);
    QCOMPARE(ms.syncToken, QByteArray("http://radicale/sync/42"));

    // Well-formed markup with another root element is not a listing.
    QVERIFY(!DavXml::parse("<html>Bad gateway</html>").ok);
    // Half a document must fail as a whole, or a cut listing could pass for a complete but shorter
    // one.
    QVERIFY(!DavXml::parse(body.left(body.size() / 2)).ok);
}

// A 403 counts as a dropped token when three things hold: the caller accepts 403, the body is a
// complete XML document, and its DAV: error root has valid-sync-token from the same namespace as a
// direct child. The rows expecting a refusal each miss at least one of these.
void TstDavClient::forbiddenTellsADroppedTokenFromARefusal_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted"); // the caller takes 403 as an answer
    QTest::addColumn<bool>("tokenDropped");
    const QByteArray tokenGone = "<?xml version='1.0' encoding='utf-8'?>\n"
                                 "<error xmlns=\"DAV:\"><valid-sync-token /></error>";
    QTest::newRow("token dropped") << tokenGone << true << true;
    // The prefix is free to vary, because elements are matched by namespace and not by how their
    // names are written.
    QTest::newRow("token dropped, prefixed")
        << QByteArray("<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>") << true << true;
    QTest::newRow("token dropped, among others")
        << QByteArray("<error xmlns=\"DAV:\" xmlns:x=\"urn:x\"><x:other>a</x:other>"
                      "<number-of-matches-within-limits/><valid-sync-token/></error>")
        << true << true;
    // The same body as the first row; what differs is that the caller did not list 403.
    QTest::newRow("token dropped, caller takes no 403") << tokenGone << false << false;
    QTest::newRow("plain refusal") << QByteArray() << true << false;
    QTest::newRow("another precondition")
        << QByteArray("<error xmlns=\"DAV:\"><need-privileges/></error>") << true << false;
    QTest::newRow("the name in another namespace")
        << QByteArray("<error xmlns=\"urn:x\"><valid-sync-token/></error>") << true << false;
    // A plain text search for the name would wrongly match this page.
    QTest::newRow("the name as text of a page")
        << QByteArray("<html><body>Forbidden: no valid-sync-token for you</body></html>") << true
        << false;
    QTest::newRow("the name inside another element")
        << QByteArray("<error xmlns=\"DAV:\"><need-privileges><valid-sync-token/>"
                      "</need-privileges></error>")
        << true << false;
    // The closing error tag is missing. The token element has already been read by then, so the
    // verdict has to wait for the end of the document.
    QTest::newRow("not a whole document")
        << QByteArray("<error xmlns=\"DAV:\"><valid-sync-token/>") << true << false;
}

void TstDavClient::forbiddenTellsADroppedTokenFromARefusal()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(bool, tokenDropped);
    DavFakeServer fake;
    fake.setAnswer("HTTP/1.1 403 Forbidden", "Content-Type: application/xml\r\n", body);
    DavClient client;
    const QUrl home(fake.address() + QStringLiteral("/"));
    client.setAccount(home, QStringLiteral("u"), QStringLiteral("p"));
    // The two lists differ in 403 alone. 409 is in both and plays no part in the result.
    const DavClient::Reply r
        = sendAndWait(client, home, accepted ? QList<int> { 403, 409 } : QList<int> { 409 });
    // The status is 403 either way, so callers must tell the two cases apart by failure.
    QCOMPARE(r.status, 403);
    if (tokenDropped) {
        // The caller starts the list over with a full listing.
        QCOMPARE(r.failure, DavClient::Failure::None);
        QVERIFY(r.error.isEmpty());
    } else {
        QCOMPARE(r.failure, DavClient::Failure::Refused);
        QCOMPARE(r.error, QStringLiteral("Sign-in refused (403)"));
    }
}

namespace {

// Returns the value of the Authorization header, or an empty array if there is none. The name is
// compared in lower case, while the value keeps its own. "authorization:" is 14 characters long,
// so mid(14) starts just after the colon, and trimmed() drops the space as well as the carriage
// return left by splitting at line feeds: "Authorization: Basic abc" gives "Basic abc".
QByteArray authorizationOf(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith("authorization:"))
            return line.mid(14).trimmed();
    return {};
}

} // namespace

void TstDavClient::digestChallengeIsAnsweredOnce_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("right password") << "s3cret" << true;
    QTest::newRow("wrong password") << "guess" << false;
}

// Follows the sign-in by counting requests. Basic goes out first and is answered with a challenge,
// and Digest goes out second. A right password ends there with 207; a wrong one ends there too,
// with the 401 reported to the caller.
void TstDavClient::digestChallengeIsAnsweredOnce()
{
    QFETCH(QString, password);
    QFETCH(bool, ok);
    DavFakeServer fake;
    fake.requireDigest("anna", "s3cret");
    fake.setAnswer("HTTP/1.1 207 Multi-Status", "Content-Type: application/xml\r\n",
                   "<d:multistatus xmlns:d=\"DAV:\"/>");
    DavClient client;
    const QUrl home(fake.address() + QStringLiteral("/anna/"));
    client.setAccount(home, QStringLiteral("anna"), password);
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.ok(), ok);
    if (ok) {
        QCOMPARE(r.status, 207);
    } else {
        QCOMPARE(r.failure, DavClient::Failure::Refused);
        QCOMPARE(r.error, QStringLiteral("Sign-in refused (401)"));
    }
    // Basic first, as a Basic server takes it at once; then the one answer to the challenge.
    // A wrong password is tried once, never again and again.
    QCOMPARE(fake.requestCount(), 2);
    QVERIFY(authorizationOf(fake.requestHeads()[0]).startsWith("Basic "));
    QVERIFY(authorizationOf(fake.requestHeads()[1]).startsWith("Digest "));
    QVERIFY(authorizationOf(fake.requestHeads()[1]).contains("username=\"anna\""));

    // Once Digest has worked, the next request is signed at once: one round trip, not two.
    const DavClient::Reply again = sendAndWait(client, home);
    QCOMPARE(again.ok(), ok);
    // With the right password the client goes straight to Digest, so 2 + 1 = 3. With the wrong one
    // nothing was remembered and it starts over with Basic and then Digest, so 2 + 2 = 4.
    QCOMPARE(fake.requestCount(), ok ? 3 : 4);
    QVERIFY(authorizationOf(fake.requestHeads()[2]).startsWith(ok ? "Digest " : "Basic "));
}

// The same client object is used throughout, because the point is what setAccount() clears. Digest
// state left over from the first password would let the second request succeed with the wrong one.
void TstDavClient::digestForgetsTheOldAccount()
{
    DavFakeServer fake;
    fake.requireDigest("anna", "s3cret");
    fake.setAnswer("HTTP/1.1 207 Multi-Status", "Content-Type: application/xml\r\n",
                   "<d:multistatus xmlns:d=\"DAV:\"/>");
    DavClient client;
    const QUrl home(fake.address() + QStringLiteral("/anna/"));
    client.setAccount(home, QStringLiteral("anna"), QStringLiteral("s3cret"));
    // Has to succeed, since Digest is remembered once it has worked.
    QVERIFY(sendAndWait(client, home).ok());
    // Another password for the same server: the one that worked before is not sent for it.
    client.setAccount(home, QStringLiteral("anna"), QStringLiteral("other"));
    const int before = fake.requestCount();
    const DavClient::Reply r = sendAndWait(client, home);
    QCOMPARE(r.failure, DavClient::Failure::Refused);
    // The refusal must come from the server's answer to a new request, not from a result kept from
    // before.
    QVERIFY(fake.requestCount() > before);
}

// The canned answers follow the order of discovery: the well-known address, the typed address for
// the user's principal, the principal for its calendar home, then the listing of that home. They
// are handed out by order of arrival and not by path, so a change in the engine's sequence of
// requests needs the same change here.
void TstDavClient::discoveryOutlivesAWellKnownRedirectAway()
{
    DavFakeServer fake;
    const QByteArray xml = "Content-Type: application/xml\r\n";
    // The well-known address points at another host; the typed address is the service.
    fake.queueAnswer("HTTP/1.1 301 Moved Permanently", "Location: https://caldav.example.com/\r\n",
                     {});
    fake.queueAnswer("HTTP/1.1 207 Multi-Status", xml,
                     "<multistatus xmlns=\"DAV:\"><response><href>/</href><propstat><prop>"
                     "<current-user-principal><href>/anna/</href></current-user-principal>"
                     "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
    fake.queueAnswer("HTTP/1.1 207 Multi-Status", xml,
                     "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                     "<response><href>/anna/</href><propstat><prop><C:calendar-home-set>"
                     "<href>/anna/</href></C:calendar-home-set></prop>"
                     "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
    // The listing holds the home itself, a plain collection, and one calendar below it. Just the
    // calendar may be reported, even though it does not say which components it supports.
    fake.setAnswer("HTTP/1.1 207 Multi-Status", xml,
                   "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                   "<response><href>/anna/</href><propstat><prop><resourcetype><collection/>"
                   "</resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                   "<response><href>/anna/weekly/</href><propstat><prop><resourcetype>"
                   "<collection/><C:calendar/></resourcetype><displayname>Weekly</displayname>"
                   "</prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                   "</multistatus>");

    QSqlDatabase db
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("discovery"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    {
        SyncEngine engine(QStringLiteral("discovery"));
        engine.setAccount(QUrl(fake.address() + QStringLiteral("/")), QStringLiteral("anna"),
                          QStringLiteral("pw"));
        QSignalSpy found(&engine, &SyncEngine::collectionsFound);
        engine.findCollections();
        // If the signal does not come, the engine's status is printed, which tells at which step
        // discovery stopped.
        QVERIFY2(found.wait(10000), qPrintable(engine.status()));
        const auto lists = found.first().first().value<QList<RemoteCollection>>();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().name, QStringLiteral("Weekly"));
        QCOMPARE(lists.first().href, QStringLiteral("/anna/weekly/"));
        // Nothing went to the other host: every request reached this server.
        QCOMPARE(fake.requestCount(), 4);
    }
    // The engine is gone by now, so the connection can be closed, its handle cleared and its name
    // removed, in that order.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("discovery"));
}

Q_DECLARE_METATYPE(QList<RemoteCollection>)

KESTROVA_TEST_MAIN(TstDavClient)
#include "tst_davclient.moc"
