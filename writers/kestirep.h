/* libKestiRep.so: the report writers of КЕСТИ.
 *
 * Every writer takes its indicator arrays A1..An, each as the address of
 * its first element and the index of its last element; elements are 80-bit
 * extended numbers packed at 10 bytes. Then: money decimals, firm name,
 * period text and currency unit (NUL-terminated windows-1251), coefficient
 * precision and percentage precision.
 *
 * The result is the relative path of the page written ("Temp/2-02"),
 * allocated with malloc; the caller releases it with free. On failure the
 * result is NULL and errno holds the operating system's error code.
 */
#ifndef KESTIREP_H
#define KESTIREP_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KestiExtended { unsigned char bytes[10]; } KestiExtended;

#define KESTI_ARRAY(n) const KestiExtended *a##n, int a##n##Last
#define KESTI_TAIL int decimals, const char *firmName, const char *periodText, \
                   const char *currencyUnit, int coefPrecision, int percentPrecision

#define KESTI_EXPORT __attribute__((visibility("default")))

KESTI_EXPORT char *KestiSend202(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8),
                                KESTI_TAIL);
KESTI_EXPORT char *KestiSend203(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend204(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_TAIL);
KESTI_EXPORT char *KestiSend219(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8),
                                KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_TAIL);
KESTI_EXPORT char *KestiSend220(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8),
                                KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_TAIL);
KESTI_EXPORT char *KestiSend301(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_TAIL);
KESTI_EXPORT char *KestiSend401(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8),
                                KESTI_TAIL);
KESTI_EXPORT char *KestiSend502(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8),
                                KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_ARRAY(11), KESTI_TAIL);
KESTI_EXPORT char *KestiSend601(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4),
                                KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_TAIL);
KESTI_EXPORT char *KestiSend607(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);

/* The further analyses: pages described as data, one generic writer. */
KESTI_EXPORT char *KestiSend206(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_TAIL);
KESTI_EXPORT char *KestiSend207(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend208(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend211(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_TAIL);
KESTI_EXPORT char *KestiSend212(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend218(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend221(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8), KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_TAIL);
KESTI_EXPORT char *KestiSend223(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend2232(KESTI_ARRAY(1), KESTI_TAIL);
KESTI_EXPORT char *KestiSend225(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend302(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_TAIL);
KESTI_EXPORT char *KestiSend305(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_TAIL);
KESTI_EXPORT char *KestiSend306(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend310(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend311(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_TAIL);
KESTI_EXPORT char *KestiSend312(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_TAIL);
KESTI_EXPORT char *KestiSend313(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend402(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend504(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_TAIL);
KESTI_EXPORT char *KestiSend602(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8), KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_ARRAY(11), KESTI_TAIL);
KESTI_EXPORT char *KestiSend603(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend6032(KESTI_ARRAY(1), KESTI_TAIL);
KESTI_EXPORT char *KestiSend604(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_TAIL);
KESTI_EXPORT char *KestiSend60402(KESTI_ARRAY(1), KESTI_TAIL);
KESTI_EXPORT char *KestiSend605(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8), KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_ARRAY(11), KESTI_TAIL);
KESTI_EXPORT char *KestiSend608(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8), KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_ARRAY(11), KESTI_ARRAY(12), KESTI_TAIL);
KESTI_EXPORT char *KestiSend610(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend611(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8), KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_ARRAY(11), KESTI_ARRAY(12), KESTI_TAIL);
KESTI_EXPORT char *KestiSend612(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);
KESTI_EXPORT char *KestiSend613(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_ARRAY(5), KESTI_ARRAY(6), KESTI_ARRAY(7), KESTI_ARRAY(8), KESTI_ARRAY(9), KESTI_ARRAY(10), KESTI_ARRAY(11), KESTI_ARRAY(12), KESTI_TAIL);
// The control ratios between the statements (Temp/7-03).
KESTI_EXPORT char *KestiSend703(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL);

/* The summary pages. KestiSend701: the dynamics over the firm's periods.
 * A1 holds the values of the periods, period after period (14 rows each),
 * A2 the change from the first period to the last, A3 that change in %.
 * columns: the period texts, one per line ('\n'); otherUnit: the periods
 * left out for another currency unit; withoutForm2: the periods without
 * form No. 2; pictures: the charts' paths relative to the page. All four
 * windows-1251, possibly empty. KestiSend702: the conclusion, A1 figures
 * and A2 codes (writers/summary_layout.h). */
KESTI_EXPORT char *KestiSend701(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), const char *columns,
                                const char *otherUnit, const char *withoutForm2, const char *pictures,
                                KESTI_TAIL);
KESTI_EXPORT char *KestiSend702(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_TAIL);

/* The same three pages for a period imported from today's forms: each old
 * line number they name is followed by the four-digit code that maps onto
 * it ("стр. 290 (1200)"). lineCodes: one "F.NNN=CCCC" a line ('\n'), F the
 * form (1 the balance, 2 form No. 2, ...), NNN the old line, CCCC its code;
 * null or empty: the pages as above. */
KESTI_EXPORT char *KestiSend701Codes(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), const char *columns,
                                     const char *otherUnit, const char *withoutForm2, const char *pictures,
                                     KESTI_TAIL, const char *lineCodes);
KESTI_EXPORT char *KestiSend702Codes(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_TAIL, const char *lineCodes);
KESTI_EXPORT char *KestiSend703Codes(KESTI_ARRAY(1), KESTI_ARRAY(2), KESTI_ARRAY(3), KESTI_ARRAY(4), KESTI_TAIL,
                                     const char *lineCodes);

#undef KESTI_ARRAY
#undef KESTI_TAIL

#ifdef __cplusplus
}
#endif

#endif /* KESTIREP_H */
