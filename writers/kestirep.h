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

#undef KESTI_ARRAY
#undef KESTI_TAIL

#ifdef __cplusplus
}
#endif

#endif /* KESTIREP_H */
