// The decimal and degrees-minutes-seconds forms of a coordinate, in single precision.
#include "coordforms.h"
#include "testhome.h"

using namespace CoordForms;

// Runs the CoordForms conversions on plain strings and numbers, with no window or store involved.
// Qt Test calls each function ending in _data first, then runs the test of the same name once for
// each row it added. A bool column stands for the axis, true for latitude, because the axis
// decides both the hemisphere letters and the limit of 90 or 180 degrees. Expected texts are
// compared to the last digit, so a change in rounding or in the order of the arithmetic shows up
// here.
class TstCoordForms : public QObject
{
    Q_OBJECT

public:
    explicit TstCoordForms(TestHome &) { }

private slots:
    void decimalToDmsForms_data();
    void decimalToDmsForms();
    void dmsToDecimalForms_data();
    void dmsToDecimalForms();
    void emptyDegreesLeaveTheDecimalAlone();
    void pairsFitToStore_data();
    void pairsFitToStore();
    void hemisphereToggles_data();
    void hemisphereToggles();
    void zeroAndRange();
};

// Besides the long-known examples (Moscow, Sydney, the two rounding cases), the expected texts
// were worked out separately by rounding every step to single precision by hand.
void TstCoordForms::decimalToDmsForms_data()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<QString>("expected");
    // The nearest single-precision value is about 55.755798: 0.755798 x 60 gives 45 minutes, and
    // the remaining 0.3479 x 60 gives 20.87 seconds, where exact arithmetic would give 20.88.
    QTest::newRow("Moscow") << "55.7558" << true << "55 45 20.87 N";
    QTest::newRow("Sydney") << "-33.8688" << true << "33 52 7.68 S";
    // The float just below 13 leaves 59 minutes and about 59.997 seconds. Only the printing to two
    // decimals makes that 60.00, and nothing is carried into the minutes.
    QTest::newRow("seconds print as 60") << "12.999999" << true << "12 59 60.00 N";
    // Floats near 60 lie about 0.0000038 apart, so this text is already exactly 60 when it is read
    // and no minutes are left over.
    QTest::newRow("rounds up to the degree") << "59.999999" << true << "60 0 0.00 N";
    QTest::newRow("San Francisco longitude") << "-122.4194" << false << "122 25 9.85 W";
    QTest::newRow("near the date line") << "-179.9999" << false << "179 59 59.62 W";
    QTest::newRow("east") << "30.31" << false << "30 18 36.00 E";
    QTest::newRow("garbage reads as zero") << "abc" << true << "0 0 0.00 N";
    // Off the globe: no degrees form at all, rather than an int that overflowed.
    QTest::newRow("1e10 latitude") << "1e10" << true << "   N";
    // Three empty fields joined by spaces give the three leading blanks. The letter is E although
    // the number is negative, so off the globe the sign is not carried over.
    QTest::newRow("-1e10 longitude") << "-1e10" << false << "   E";
    QTest::newRow("infinity") << "inf" << true << "   N";
    QTest::newRow("minus infinity") << "-inf" << false << "   E";
    QTest::newRow("not a number") << "nan" << false << "   E";
    QTest::newRow("latitude past the pole") << "90.5" << true << "   N";
    QTest::newRow("longitude past the date line") << "-180.01" << false << "   E";
    QTest::newRow("pole itself") << "-90" << true << "90 0 0.00 S";
    // A field never typed into is zero, north and east: typed degrees then keep their sign.
    QTest::newRow("empty latitude is zero north") << "" << true << "0 0 0.00 N";
    QTest::newRow("empty longitude is zero east") << "" << false << "0 0 0.00 E";
}

void TstCoordForms::decimalToDmsForms()
{
    QFETCH(QString, decimal);
    QFETCH(bool, latitude);
    QFETCH(QString, expected);
    Dms dms;
    // The conversion reports success for every row, including garbage and values off the globe;
    // those differ only in the fields they produce.
    QVERIFY(decimalToDms(decimal, latitude ? Axis::Latitude : Axis::Longitude, dms));
    QCOMPARE(QStringList({ dms.degrees, dms.minutes, dms.seconds, dms.hemisphere }).join(' '),
             expected);
}

void TstCoordForms::dmsToDecimalForms_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Moscow") << QStringList({ "55", "45", "20.87", "N" }) << true << "55.755798";
    QTest::newRow("south") << QStringList({ "33", "52", "7.68", "S" }) << true << "-33.868797";
    // With the minutes blank, the 30 seconds are dropped too: the result is 10.000000, not
    // 10.008333.
    QTest::newRow("blank minutes ignore seconds")
        << QStringList({ "10", "", "30.00", "N" }) << true << "10.000000";
    // Blank seconds count as zero, so 10 + 30/60 gives 10.5; a letter other than N then makes a
    // latitude negative.
    QTest::newRow("unknown hemisphere is south")
        << QStringList({ "10", "30", "", "x" }) << true << "-10.500000";
    QTest::newRow("translated letter is not north")
        << QStringList({ "10", "0", "0", QString::fromUtf8("С") }) << true << "-10.000000";
    QTest::newRow("San Francisco longitude")
        << QStringList({ "122", "25", "9.84", "W" }) << false << "-122.419395";
    QTest::newRow("east") << QStringList({ "179", "59", "59.64", "E" }) << false << "179.999908";
}

void TstCoordForms::dmsToDecimalForms()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, latitude);
    QFETCH(QString, expected);
    const Dms dms { fields[0], fields[1], fields[2], fields[3] };
    QString decimal;
    QVERIFY(dmsToDecimal(dms, latitude ? Axis::Latitude : Axis::Longitude, decimal));
    QCOMPARE(decimal, expected);
}

void TstCoordForms::emptyDegreesLeaveTheDecimalAlone()
{
    // The starting value must be one that the other fields could not produce, so that the second
    // check proves a refused conversion left its output untouched.
    QString decimal = QStringLiteral("12.5");
    QVERIFY(!dmsToDecimal(Dms { "", "30", "1", "N" }, Axis::Latitude, decimal));
    QCOMPARE(decimal, QStringLiteral("12.5"));
}

void TstCoordForms::hemisphereToggles_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<QString>("to");
    QTest::newRow("S to N") << "S" << true << "N";
    QTest::newRow("N to S") << "N" << true << "S";
    // Only S leads to N, so an unreadable letter goes to S, and on the other axis to W.
    QTest::newRow("other to S") << "?" << true << "S";
    QTest::newRow("W to E") << "W" << false << "E";
    QTest::newRow("E to W") << "E" << false << "W";
    QTest::newRow("other to W") << "" << false << "W";
}

void TstCoordForms::hemisphereToggles()
{
    QFETCH(QString, from);
    QFETCH(bool, latitude);
    QFETCH(QString, to);
    QCOMPARE(toggledHemisphere(from, latitude ? Axis::Latitude : Axis::Longitude), to);
}

void TstCoordForms::zeroAndRange()
{
    QVERIFY(isZero(0.0f));
    QVERIFY(isZero(0.000001f));
    QVERIFY(!isZero(0.001f));
    // A negative value guards against a one-sided comparison, which would take everything below
    // the tolerance for zero.
    QVERIFY(!isZero(-0.0005f));
    QVERIFY(inRange(-90.0f, 180.0f));
    QVERIFY(inRange(37.7749f, -122.4194f));
    QVERIFY(!inRange(90.5f, 0.0f));
    QVERIFY(!inRange(0.0f, -180.01f));
    // Comparisons with a NaN are false, so the range test has to be one that must succeed, not one
    // that looks for values outside.
    QVERIFY(!inRange(std::nanf(""), 0.0f));
}

void TstCoordForms::pairsFitToStore_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<double>("storedLongitude");
    QTest::newRow("on the globe") << 55.7558 << 37.6173 << true << 37.6173;
    QTest::newRow("the antimeridian itself") << 10.0 << -180.0 << true << -180.0;
    // One turn is taken off: 190.25 - 360 = -169.75. The row of several turns needs three: 1090 -
    // 3 x 360 = 10.
    QTest::newRow("panned east past it") << -16.5 << 190.25 << true << -169.75;
    QTest::newRow("panned west past it") << 64.0 << -200.0 << true << 160.0;
    QTest::newRow("several turns") << 0.5 << 1090.0 << true << 10.0;
    QTest::newRow("past the pole") << 90.5 << 0.0 << false << 0.0;
    QTest::newRow("huge") << 1e10 << 0.0 << false << 0.0;
    // A refused pair keeps its longitude as it came, which is why the last column repeats the
    // input in the refused rows.
    QTest::newRow("infinite longitude") << 1.0 << qInf() << false << qInf();
    QTest::newRow("not a number") << qQNaN() << 1.0 << false << 1.0;
}

void TstCoordForms::pairsFitToStore()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, fits);
    QFETCH(double, storedLongitude);
    // normalizePair changes its arguments in place, so the latitude is copied before the call.
    const double latitudeBefore = latitude;
    QCOMPARE(normalizePair(latitude, longitude), fits);
    // The plain equality is for the infinite row: infinity minus infinity is NaN, which makes the
    // fuzzy comparison fail.
    QVERIFY(qFuzzyCompare(longitude, storedLongitude) || longitude == storedLongitude);
    if (fits)
        QCOMPARE(latitude, latitudeBefore);
}

KESTROVA_TEST_MAIN(TstCoordForms)
#include "tst_coordforms.moc"
