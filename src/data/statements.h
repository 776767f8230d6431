#pragma once

#include <QString>
#include <span>

// Every SQL statement the program runs. A statement is one or several lines, sent to the
// engine joined by line breaks. Callers bind parameters by name.
namespace sql {

using Statement = std::span<const char* const>;

// The two stores a statement runs on: the encrypted database file of one PC, and a PostgreSQL
// server that several seats share. Most statements are one text for both; where the engines
// differ the catalogue holds the server's text beside the file's (kServerTexts, kServerLines,
// at the end), and these give the text for a store.
enum class Store { File, Server };

QString text(Statement statement);
QString text(Statement statement, Store store);
// One line of a statement put together from lines (the invoice query's).
QString line(const char* line, Store store);
// The parameter, if any, that the server's text of `statement` binds to the pinyin sort key of
// another of its parameters (the name it sorts by): the pair (":pxjz", ":dwmc"), or empties.
struct SortKeyParameter {
    const char* key = nullptr;
    const char* of = nullptr;
};
SortKeyParameter sortKeyParameter(Statement statement, Store store);

// Operators.
inline constexpr const char* kOperatorsByIid[] = {"select * from zgxxb order by iid "};
// Lists of names are read in pinyin order (data/collations.h); the key orders equal names.
inline constexpr const char* kOperatorsByName[] = {
    "select * from zgxxb  order by zgxm collate PINYIN ,iid "};
// Passwords are stored as hashes, so the login reads them by number and verifies in code.
inline constexpr const char* kOperatorPasswordsByNumber[] = {
    "select mm from zgxxb where py= :py order by iid "};
inline constexpr const char* kUpdateOperatorPassword[] = {
    "update zgxxb set mm= :mm where py= :py "};
inline constexpr const char* kCountOperatorsByNumber[] = {
    "select count(*) as expr1001 from zgxxb where py= :py "};
inline constexpr const char* kInsertOperator[] = {
    "insert into zgxxb(py,zgxm,bz,mm) values(:py,:zgxm,:bz,:mm)"};
// Not run by the program; kept with the other statements of its form, as documented there
// (tests run it).
inline constexpr const char* kDeleteOperatorByName[] = {"delete from zgxxb where zgxm= :zgxm "};
// The delivered operator of an older database gets its type, unless it was given one.
inline constexpr const char* kTypeDeliveredOperator[] = {
    "update zgxxb set bz= :bz where py= :py and (bz is null or bz='') "};
// Operators may share a name, so the base-data tab deletes the selected row by its key.
inline constexpr const char* kDeleteOperatorById[] = {"delete from zgxxb where iid= :iid "};

// Payer units.
// Not run by the program; kept with the other statements of its form, as documented there
// (tests run it).
inline constexpr const char* kPayersByIid[] = {"select * from sw_dwmcb order by iid "};
inline constexpr const char* kPayersByName[] = {
    "select * from sw_dwmcb order by dwmc collate PINYIN ,iid "};
// Not run by the program; kept with the other statements of its form, as documented there
// (tests run it).
inline constexpr const char* kPayersNameLike[] = {
    "select * from sw_dwmcb where dwmc like :dwmc  order by dwmc collate PINYIN ,iid "};
// The payer lookup's search, by name or by initials as its label invites.
inline constexpr const char* kPayersNameOrInitialsLike[] = {
    "select * from sw_dwmcb where dwmc like :dwmc or pyzjh like :pyzjh  order by dwmc collate "
    "PINYIN ,iid "};
inline constexpr const char* kInsertPayer[] = {
    "insert into sw_dwmcb(dwmc,pyzjh) values(:dwmc,:pyzjh )"};
inline constexpr const char* kCountPayersByName[] = {
    "select count(*) as expr1001 from sw_dwmcb where dwmc= :dwmc"};
inline constexpr const char* kInsertPayerWithNumber[] = {
    "insert into sw_dwmcb(dwmc,pyzjh,bh) values(:dwmc,:pyzjh,:bh )"};
// The base-data tab deletes the selected payer by its key: names may repeat.
inline constexpr const char* kDeletePayerById[] = {"delete from sw_dwmcb where iid= :iid "};

// Business items.
inline constexpr const char* kItemsByIid[] = {"select * from sw_jyxmb order by iid "};
inline constexpr const char* kItemsByName[] = {
    "select * from sw_jyxmb order by jyxm collate PINYIN ,iid "};
inline constexpr const char* kItemsNameOrInitialsLike[] = {
    "select * from sw_jyxmb where jyxm like :jyxm or pyzjh like :pyzjh  order by jyxm collate "
    "PINYIN ,iid "};
inline constexpr const char* kInsertItem[] = {
    "insert into sw_jyxmb(jyxm,gg,dw) values(:jyxm,:gg,:dw )"};
inline constexpr const char* kCountItemsByName[] = {
    "select count(*) as expr1001 from sw_jyxmb where jyxm= :jyxm"};
inline constexpr const char* kInsertItemWithInitials[] = {
    "insert into sw_jyxmb(jyxm,pyzjh,gg,dw) values(:jyxm,:pyzjh,:gg,:dw )"};
// The base-data tab deletes the selected item by its key: names may repeat.
inline constexpr const char* kDeleteItemById[] = {"delete from sw_jyxmb where iid= :iid "};

// Invoices.
inline constexpr const char* kInsertInvoice[] = {
    "insert into sw_djb(jdph,jqbm,skdw,swdjh,kprq,sky,fwxm,je,jedx,skm,fkdw,fkdwpyzjh ,pm1,gg1,dw1,"
    "sl1,dj1,je1,pm2,gg2,dw2,sl2,dj2,je2,",
    " pm3,gg3,dw3,sl3,dj3,je3,pm4,gg4,dw4,sl4,dj4,je4,fphm,fkfbh,skfbh,fpdm,fphmr,fkfs,hylb)",
    " values(:jdph,:jqbm,:skdw,:swdjh,:kprq,:sky,:fwxm,:je,:jedx,:skm,:fkdw,:fkdwpyzjh, ",
    "  :pm1,:gg1,:dw1,:sl1,:dj1,:je1,:pm2,:gg2,:dw2,:sl2,:dj2,:je2 ",
    " ,:pm3,:gg3,:dw3,:sl3,:dj3,:je3,:pm4,:gg4,:dw4,:sl4,:dj4,:je4,:fphm,:fkfbh,:skfbh,:fpdm,:"
    "fphmr,"
    ":fkfs,:hylb )"};
inline constexpr const char* kCountInvoicesById[] = {
    "select count(*) as expr1001 from sw_djb where iid= :iid "};
inline constexpr const char* kUpdateInvoice[] = {
    "update sw_djb set jdph= :jdph,jqbm= :jqbm,skdw= :skdw,swdjh= :swdjh,kprq= :kprq,sky= :sky,"
    "fwxm= :fwxm,je= :je,jedx= :jedx,skm= :skm,fkdw= :fkdw,fkdwpyzjh= :fkdwpyzjh , ",
    " pm1= :pm1,gg1= :gg1,dw1= :dw1,sl1= :sl1,dj1= :dj1,je1= :je1,pm2= :pm2,gg2= :gg2,dw2= :dw2,"
    "sl2= :sl2,dj2= :dj2,je2= :je2,pm3= :pm3,gg3= :gg3,dw3= :dw3,sl3= :sl3,dj3= :dj3,je3= :je3,"
    "pm4= :pm4,gg4= :gg4,dw4= :dw4,sl4= :sl4,dj4= :dj4,je4= :je4 ",
    " ,fphm= :fphm,fkfbh= :fkfbh,skfbh= :skfbh,fpdm= :fpdm,fphmr= :fphmr,fkfs= :fkfs,hylb= :hylb "
    "where iid= :iid "};
inline constexpr const char* kDeleteInvoice[] = {"delete from sw_djb where iid= :iid "};

// The status column that ends the rows of the grid's model, its pages and the export alike: 作废
// for an invoice voided (fp_zfb, zflx 1), else empty.
#define PIAOJU_INVOICE_STATUS                                                                      \
    "(case when exists (select 1 from fp_zfb where fp_zfb.djiid=sw_djb.iid and fp_zfb.zflx=1) "    \
    "then '作废' else '' end) as zfzt"

// The invoice query is put together from these lines: the head, then each condition that is
// given, then (for the rows, not the total) the ordering.
inline constexpr const char* kInvoiceQueryHead = "select * from sw_djb where jdph like :jdph ";
// The same rows ending with the status column, as the grid's model and the export read them.
inline constexpr const char* kInvoiceStatusQueryHead =
    "select *, " PIAOJU_INVOICE_STATUS " from sw_djb where jdph like :jdph ";
inline constexpr const char* kInvoiceFromDate = " and kprq>= :rq0 ";
inline constexpr const char* kInvoiceToDate = " and kprq<= :rq1 ";
inline constexpr const char* kInvoicePayerLike =
    " and (fkdw like :fkdw or fkdwpyzjh like :fkdwpyzjh )";
inline constexpr const char* kInvoiceOrder = " order by jdph ";
// The count and the total of a result in one pass, from an index alone where the conditions
// allow: every invoice index carries the number, the date and the total; a payer search reads
// the "or" of kInvoicePayerLike from the two payer indexes, each giving its half.
inline constexpr const char* kInvoiceSummaryHead =
    "select count(*) as expr1001, sum(je) as expr1002 from sw_djb where jdph like :jdph ";
// The grid reads the rows a page at a time, in an order without ties (the key breaks them), from
// the nearer end of the result: the keys of the page, from an index alone where the conditions
// allow, then the rows of those keys.
inline constexpr const char* kInvoiceKeysHead = "select iid from sw_djb where jdph like :jdph ";
// A page's rows in one statement: the keys of the page (its keys statement with the limit) inside.
// The rows end with the status column zfzt.
inline constexpr const char* kInvoicePageHead =
    "select *, " PIAOJU_INVOICE_STATUS " from sw_djb where iid in (";
// With no code given, "jdph like '%'" takes every invoice that has a number: these heads take
// the same rows without matching the pattern against each of them.
inline constexpr const char* kInvoiceAnyCodeQueryHead =
    "select * from sw_djb where jdph is not null ";
inline constexpr const char* kInvoiceAnyCodeStatusQueryHead =
    "select *, " PIAOJU_INVOICE_STATUS " from sw_djb where jdph is not null ";
inline constexpr const char* kInvoiceAnyCodeSummaryHead =
    "select count(*) as expr1001, sum(je) as expr1002 from sw_djb where jdph is not null ";
inline constexpr const char* kInvoiceAnyCodeKeysHead =
    "select iid from sw_djb where jdph is not null ";
// The voided invoices of a result, counted and summed from the void table and the keys: the
// summary's head with these lines in place of its first, then the same conditions.
inline constexpr const char* kVoidedSummaryHead =
    "select count(*) as expr1001, sum(je) as expr1002 from sw_djb where iid in (select djiid "
    "from fp_zfb where zflx=1) and jdph like :jdph ";
inline constexpr const char* kVoidedAnyCodeSummaryHead =
    "select count(*) as expr1001, sum(je) as expr1002 from sw_djb where iid in (select djiid "
    "from fp_zfb where zflx=1) and jdph is not null ";
inline constexpr const char* kInvoicePageTail = ") order by jdph ,iid ";
// The rows of a page's keys in the table's order, for the export, which puts each in its place
// itself: the engine then reads each page of the table once and sorts no rows.
inline constexpr const char* kInvoicePageTailInTableOrder = ") ";
inline constexpr const char* kInvoicePageOrder = " order by jdph ,iid ";
inline constexpr const char* kInvoicePageOrderReversed = " order by jdph desc,iid desc ";
inline constexpr const char* kPageLimit = " limit :limit offset :offset ";

// The invoice staged for printing.
inline constexpr const char* kClearPrintStaging[] = {"delete from sw_djbdy "};
inline constexpr const char* kInsertPrintStaging[] = {
    "insert into sw_djbdy(jdph,jqbm,skdw,swdjh,kprq,sky,fwxm,je,jedx,skm,fkdw,fkdwpyzjh "
    ",pm1,gg1,dw1,"
    "sl1,dj1,je1,pm2,gg2,dw2,sl2,dj2,je2,",
    " pm3,gg3,dw3,sl3,dj3,je3,pm4,gg4,dw4,sl4,dj4,je4,fphm,fkfbh,skfbh,fpdm,fphmr,fkfs,hylb)",
    " values(:jdph,:jqbm,:skdw,:swdjh,:kprq,:sky,:fwxm,:je,:jedx,:skm,:fkdw,:fkdwpyzjh, ",
    "  :pm1,:gg1,:dw1,:sl1,:dj1,:je1,:pm2,:gg2,:dw2,:sl2,:dj2,:je2 ",
    " ,:pm3,:gg3,:dw3,:sl3,:dj3,:je3,:pm4,:gg4,:dw4,:sl4,:dj4,:je4,:fphm,:fkfbh,:skfbh,:fpdm,:"
    "fphmr,"
    ":fkfs ,:hylb)"};
inline constexpr const char* kPrintStaging[] = {"select * from  sw_djbdy"};

// The numbered forms: the rolls received (fp_lyb), the voided numbers (fp_zfb), the print log
// (fp_dyrz) and the deleted invoices kept whole (sw_djb_sc); data/form_tables.h. Numbers of one
// roll have one width, so that they compare as texts; length() keeps numbers of another width
// out of a roll's range.
inline constexpr const char* kRolls[] = {"select * from fp_lyb order by fpdm ,qshm ,iid "};
inline constexpr const char* kRollById[] = {"select * from fp_lyb where iid= :iid "};
inline constexpr const char* kRollsOfCode[] = {
    "select * from fp_lyb where fpdm= :fpdm order by qshm ,iid "};
inline constexpr const char* kInsertRoll[] = {
    "insert into fp_lyb(fpdm,qshm,zzhm,lyrq,czy) values(:fpdm,:qshm,:zzhm,:lyrq,:czy)"};
inline constexpr const char* kCloseRoll[] = {
    "update fp_lyb set tqhm= :tqhm,tqyy= :tqyy,tqczy= :tqczy,tqsj= :tqsj where iid= :iid and "
    "tqhm is null "};
// The roll of a number: of the code and width, the last that starts at or before it.
inline constexpr const char* kRollOfNumber[] = {
    "select * from fp_lyb where fpdm= :fpdm and qshm<= :fphm and length(qshm)= :width order by "
    "qshm desc limit 1 "};
// The highest number of a roll's range that an invoice holds, and that a void holds: one probe
// of sw_djb_fpdm and one of fp_zfb_fphm.
inline constexpr const char* kHighestInvoiceNumber[] = {
    "select fphm from sw_djb where fpdm= :fpdm and fphm>= :qshm and fphm<= :zzhm and "
    "length(fphm)= :width order by fphm desc limit 1 "};
inline constexpr const char* kHighestVoidNumber[] = {
    "select fphm from fp_zfb where fpdm= :fpdm and fphm>= :qshm and fphm<= :zzhm and "
    "length(fphm)= :width order by fphm desc limit 1 "};
// Who holds a code and number: another invoice, or a void.
inline constexpr const char* kInvoiceHoldingNumber[] = {
    "select iid,kprq,fkdw,je from sw_djb where fpdm= :fpdm and fphm= :fphm and iid<> :iid "
    "limit 1 "};
inline constexpr const char* kVoidHoldingNumber[] = {
    "select * from fp_zfb where fpdm= :fpdm and fphm= :fphm "};
inline constexpr const char* kVoidsOfInvoice[] = {
    "select * from fp_zfb where djiid= :djiid and zflx= :zflx "};
inline constexpr const char* kInsertVoid[] = {
    "insert into fp_zfb(fpdm,fphm,zflx,yy,czy,zfsj,djiid) "
    "values(:fpdm,:fphm,:zflx,:yy,:czy,:zfsj,:djiid)"};
inline constexpr const char* kInvoiceById[] = {"select * from sw_djb where iid= :iid "};
// A spoiled form's invoice takes another number (and the code of its roll).
inline constexpr const char* kRenumberInvoice[] = {
    "update sw_djb set jdph= :jdph,fpdm= :fpdm,fphm= :fphm,fphmr= :fphmr where iid= :iid "};
// The roll report: the numbers of a roll's range held by invoices and by voids, with dates.
inline constexpr const char* kInvoiceNumbersOfRoll[] = {
    "select iid,fphm,kprq from sw_djb where fpdm= :fpdm and fphm>= :qshm and fphm<= :zzhm and "
    "length(fphm)= :width "};
inline constexpr const char* kVoidNumbersOfRoll[] = {
    "select fphm,zflx,zfsj from fp_zfb where fpdm= :fpdm and fphm>= :qshm and fphm<= :zzhm and "
    "length(fphm)= :width "};

// The print log.
inline constexpr const char* kInsertPrintLog[] = {
    "insert into fp_dyrz(djiid,fpdm,fphm,dyj,fs,czy,dysj,zyh,mbjy,zt) "
    "values(:djiid,:fpdm,:fphm,:dyj,:fs,:czy,:dysj,:zyh,:mbjy,:zt)"};
inline constexpr const char* kSetPrintOutcome[] = {"update fp_dyrz set zt= :zt where iid= :iid "};
// An invoice's prints: under its key, or without a key under its code and number.
inline constexpr const char* kPrintLogOfInvoice[] = {
    "select * from fp_dyrz where djiid= :djiid or (djiid=0 and fpdm= :fpdm and fphm= :fphm) "
    "order by iid "};
inline constexpr const char* kPrintsWithOutcome[] = {
    "select * from fp_dyrz where zt= :zt order by iid "};
inline constexpr const char* kCountPrintsOfInvoice[] = {
    "select count(*) as expr1001 from fp_dyrz where djiid= :djiid or (djiid=0 and fpdm= :fpdm "
    "and fphm= :fphm) "};

// Deleted invoices: the whole row after the audit columns (sczy, scsj, hfczy, hfsj, yiid), in
// the table's own order, which is the invoice record's.
inline constexpr const char* kInsertDeletedInvoice[] = {
    "insert into sw_djb_sc select null, :sczy, :scsj, null, null, * from sw_djb where iid= :iid "};
inline constexpr const char* kDeletedInvoices[] = {"select * from sw_djb_sc order by iid desc "};
inline constexpr const char* kDeletedInvoiceById[] = {"select * from sw_djb_sc where iid= :iid "};
inline constexpr const char* kMarkRestored[] = {
    "update sw_djb_sc set hfczy= :hfczy,hfsj= :hfsj where iid= :iid and hfsj is null "};
// An invoice brought back is inserted as a new one, then given its old key, which the
// autonumber never hands out again.
inline constexpr const char* kMoveInvoiceKey[] = {"update sw_djb set iid= :yiid where iid= :iid "};

// Backups: the engine's own check of a file, and what a backup holds.
inline constexpr const char* kIntegrityCheck[] = {"PRAGMA integrity_check"};
inline constexpr const char* kInvoiceSpan[] = {
    "select count(*) as expr1001, min(kprq) as rq0, max(kprq) as rq1 from sw_djb "};

// The server's texts. The server has no collation that calls our pinyin order: the lists of
// names keep each name's sort key (reference::pinyinSortKey) in a column pxjz of their own,
// bound by the data module from the name (sortKeyParameter), and are read in its order; since
// the key is no part of the row, they name their columns. Its "like" heeds the case of Latin
// letters and takes a backslash as an escape, where the file's ignores the case of Latin
// letters and has no escape: lower() on both sides (text compares by code, so only Latin
// letters fold) and no escape character give the file's answers, served by indexes on lower().
inline constexpr const char* kOperatorsByIidServer[] = {
    "select iid,py,zgxm,bz,mm from zgxxb order by iid "};
inline constexpr const char* kOperatorsByNameServer[] = {
    "select iid,py,zgxm,bz,mm from zgxxb order by pxjz ,iid "};
inline constexpr const char* kInsertOperatorServer[] = {
    "insert into zgxxb(py,zgxm,bz,mm,pxjz) values(:py,:zgxm,:bz,:mm,:pxjz)"};
inline constexpr const char* kPayersByIidServer[] = {
    "select iid,dwmc,pyzjh,bh from sw_dwmcb order by iid "};
inline constexpr const char* kPayersByNameServer[] = {
    "select iid,dwmc,pyzjh,bh from sw_dwmcb order by pxjz ,iid "};
inline constexpr const char* kPayersNameLikeServer[] = {
    "select iid,dwmc,pyzjh,bh from sw_dwmcb where lower(dwmc) like lower(:dwmc) escape '' "
    "order by pxjz ,iid "};
inline constexpr const char* kPayersNameOrInitialsLikeServer[] = {
    "select iid,dwmc,pyzjh,bh from sw_dwmcb where lower(dwmc) like lower(:dwmc) escape '' or "
    "lower(pyzjh) like lower(:pyzjh) escape '' order by pxjz ,iid "};
inline constexpr const char* kInsertPayerServer[] = {
    "insert into sw_dwmcb(dwmc,pyzjh,pxjz) values(:dwmc,:pyzjh,:pxjz )"};
inline constexpr const char* kInsertPayerWithNumberServer[] = {
    "insert into sw_dwmcb(dwmc,pyzjh,bh,pxjz) values(:dwmc,:pyzjh,:bh,:pxjz )"};
inline constexpr const char* kItemsByIidServer[] = {
    "select iid,jyxm,pyzjh,gg,dw from sw_jyxmb order by iid "};
inline constexpr const char* kItemsByNameServer[] = {
    "select iid,jyxm,pyzjh,gg,dw from sw_jyxmb order by pxjz ,iid "};
inline constexpr const char* kItemsNameOrInitialsLikeServer[] = {
    "select iid,jyxm,pyzjh,gg,dw from sw_jyxmb where lower(jyxm) like lower(:jyxm) escape '' or "
    "lower(pyzjh) like lower(:pyzjh) escape '' order by pxjz ,iid "};
inline constexpr const char* kInsertItemServer[] = {
    "insert into sw_jyxmb(jyxm,gg,dw,pxjz) values(:jyxm,:gg,:dw,:pxjz )"};
inline constexpr const char* kInsertItemWithInitialsServer[] = {
    "insert into sw_jyxmb(jyxm,pyzjh,gg,dw,pxjz) values(:jyxm,:pyzjh,:gg,:dw,:pxjz )"};
// The server takes no key given for an identity column unless told to ignore it.
inline constexpr const char* kInsertDeletedInvoiceServer[] = {
    "insert into sw_djb_sc overriding user value select null, :sczy, :scsj, null, null, * from "
    "sw_djb where iid= :iid "};
inline constexpr const char* kInvoiceQueryHeadServer =
    "select * from sw_djb where lower(jdph) like lower(:jdph) escape '' ";
inline constexpr const char* kInvoiceStatusQueryHeadServer =
    "select *, " PIAOJU_INVOICE_STATUS
    " from sw_djb where lower(jdph) like lower(:jdph) escape '' ";
inline constexpr const char* kInvoicePayerLikeServer =
    " and (lower(fkdw) like lower(:fkdw) escape '' or lower(fkdwpyzjh) like lower(:fkdwpyzjh) "
    "escape '' )";
inline constexpr const char* kInvoiceSummaryHeadServer =
    "select count(*) as expr1001, sum(je) as expr1002 from sw_djb where lower(jdph) like "
    "lower(:jdph) escape '' ";
inline constexpr const char* kInvoiceKeysHeadServer =
    "select iid from sw_djb where lower(jdph) like lower(:jdph) escape '' ";
inline constexpr const char* kVoidedSummaryHeadServer =
    "select count(*) as expr1001, sum(je) as expr1002 from sw_djb where iid in (select djiid "
    "from fp_zfb where zflx=1) and lower(jdph) like lower(:jdph) escape '' ";

// The file's invoice codes compare without regard to the case of Latin letters (the column's
// NOCASE), in the order of the rows too; the server's compare by code, so it orders by lower().
inline constexpr const char* kInvoiceOrderServer = " order by lower(jdph) ";
inline constexpr const char* kInvoicePageOrderServer = " order by lower(jdph) ,iid ";
inline constexpr const char* kInvoicePageOrderReversedServer =
    " order by lower(jdph) desc,iid desc ";
inline constexpr const char* kInvoicePageTailServer = ") order by lower(jdph) ,iid ";

// Many invoices at once into the server's table (seeding, copying a store): the columns of
// kInsertInvoice, each row's values in this order.
inline constexpr const char* kCopyInvoicesServer[] = {
    "copy sw_djb(jdph,jqbm,skdw,swdjh,kprq,sky,fwxm,je,jedx,skm,fkdw,fkdwpyzjh,pm1,gg1,dw1,sl1,dj1,"
    "je1,pm2,gg2,dw2,sl2,dj2,je2,pm3,gg3,dw3,sl3,dj3,je3,pm4,gg4,dw4,sl4,dj4,je4,fphm,fkfbh,skfbh,"
    "fpdm,fphmr,fkfs,hylb) from stdin"};

struct ServerText {
    Statement file;
    Statement server;
    SortKeyParameter sortKey;
};
inline constexpr ServerText kServerTexts[] = {
    {kOperatorsByIid, kOperatorsByIidServer, {}},
    {kOperatorsByName, kOperatorsByNameServer, {}},
    {kInsertOperator, kInsertOperatorServer, {":pxjz", ":zgxm"}},
    {kPayersByIid, kPayersByIidServer, {}},
    {kPayersByName, kPayersByNameServer, {}},
    {kPayersNameLike, kPayersNameLikeServer, {}},
    {kPayersNameOrInitialsLike, kPayersNameOrInitialsLikeServer, {}},
    {kInsertPayer, kInsertPayerServer, {":pxjz", ":dwmc"}},
    {kInsertPayerWithNumber, kInsertPayerWithNumberServer, {":pxjz", ":dwmc"}},
    {kItemsByIid, kItemsByIidServer, {}},
    {kItemsByName, kItemsByNameServer, {}},
    {kItemsNameOrInitialsLike, kItemsNameOrInitialsLikeServer, {}},
    {kInsertItem, kInsertItemServer, {":pxjz", ":jyxm"}},
    {kInsertItemWithInitials, kInsertItemWithInitialsServer, {":pxjz", ":jyxm"}},
    {kInsertDeletedInvoice, kInsertDeletedInvoiceServer, {}},
};
struct ServerLine {
    const char* file;
    const char* server;
};
inline constexpr ServerLine kServerLines[] = {
    {kInvoiceQueryHead, kInvoiceQueryHeadServer},
    {kInvoiceStatusQueryHead, kInvoiceStatusQueryHeadServer},
    {kInvoicePayerLike, kInvoicePayerLikeServer},
    {kInvoiceSummaryHead, kInvoiceSummaryHeadServer},
    {kInvoiceKeysHead, kInvoiceKeysHeadServer},
    {kVoidedSummaryHead, kVoidedSummaryHeadServer},
    {kInvoiceOrder, kInvoiceOrderServer},
    {kInvoicePageOrder, kInvoicePageOrderServer},
    {kInvoicePageOrderReversed, kInvoicePageOrderReversedServer},
    {kInvoicePageTail, kInvoicePageTailServer},
};
// A seat's session on the server, run one by one when it connects: every transaction
// serializable (Tdbhouse::transact runs again what other seats got in the way of), and the print
// staging a table of the seat's own connection, which hides the shared one: no seat ever
// prints another's invoice.
inline constexpr const char* kServerSession[] = {
    "set default_transaction_isolation = 'serializable'",
    "create temporary table sw_djbdy (like sw_djbdy including all)"};

// Statements of the file alone: the server's backups are the server's own dumps.
inline constexpr Statement kFileOnly[] = {kIntegrityCheck};

// Copying every table from one store to the other (piaoju-admin copy-database). The table and
// column names put in for %1 and %2 come from the program's own table list and are checked
// against the columns both stores have; every value is bound.
inline constexpr const char* kCopyCount = "select count(*) from %1";
inline constexpr const char* kCopyColumns = "select * from %1 where 1 = 0";
inline constexpr const char* kCopyRows = "select %2 from %1 order by iid";
inline constexpr const char* kCopyInsert = "insert into %1 (%2) values (%3)";
inline constexpr const char* kCopyDeleteDeliveredOperator = "delete from zgxxb";
// A table's key counter: the highest key it has handed out, deleted rows' keys included (0 for
// none), read on the source and set on the target past that and past the highest key copied.
// On the file it is the engine's sqlite_sequence; on a server the identity sequence, whose
// last value has been handed out only once it is called. The sequence's name put in for %1 is
// the server's own answer to kCopyServerCounterName, checked to be a plain name.
inline constexpr const char* kCopyHighestKey = "select coalesce(max(iid), 0) from %1";
inline constexpr const char* kCopyFileCounter =
    "select seq from sqlite_sequence where name = :tabl";
inline constexpr const char* kCopyServerCounterName = "select pg_get_serial_sequence(:tabl, 'iid')";
inline constexpr const char* kCopyServerCounter =
    "select case when is_called then last_value else last_value - 1 end from %1";
inline constexpr const char* kCopyClearFileCounter =
    "delete from sqlite_sequence where name = :tabl";
inline constexpr const char* kCopySetFileCounter =
    "insert into sqlite_sequence(name, seq) values(:tabl, :seq)";
inline constexpr const char* kCopySetServerCounter =
    "select setval(pg_get_serial_sequence(:tabl, 'iid'), greatest(:seq::bigint, 1), "
    ":seq::bigint > 0)";

// A server's backup and restore (pg_dump and pg_restore run beside them). The backup's counts
// are read in the snapshot the dump is taken in; a scratch database (a name of our own making)
// takes the dump back to check it.
inline constexpr const char* kServerVersionNumber = "select current_setting('server_version_num')";
inline constexpr const char* kRepeatableRead =
    "set transaction isolation level repeatable read, read only";
inline constexpr const char* kExportSnapshot = "select pg_export_snapshot()";
inline constexpr const char* kCreateScratchDatabase = "create database %1";

// The server's backup and restore as they go: the tools' sessions are named by the
// application name they are given (:tool), their COPY counted in rows, a scratch database dropped
// with the session still restoring into it, a table's identity (made anew by a restore) read to
// tell whether a cancelled restore changed anything.
inline constexpr const char* kClearStatsSnapshot = "select pg_stat_clear_snapshot()";
inline constexpr const char* kToolCopyProgress =
    "select p.relid::bigint, p.tuples_processed from pg_stat_progress_copy p "
    "join pg_stat_activity a on a.pid = p.pid where a.application_name = :tool";
inline constexpr const char* kEndToolSessions =
    "select pg_terminate_backend(pid, 10000) from pg_stat_activity "
    "where application_name = :tool and pid <> pg_backend_pid()";
inline constexpr const char* kDropScratchDatabaseForce = "drop database if exists %1 with (force)";
inline constexpr const char* kTableIdentity =
    "select coalesce(to_regclass(:table)::oid::bigint, 0)";
// The other sessions on the same database, as much of each as the role may see: another role's
// session shows its application name and user, but neither its address nor its kind (unless the
// role has pg_read_all_stats), and is a seat all the same when it has a user.
inline constexpr const char* kOtherSessions =
    "select coalesce(application_name, ''), coalesce(host(client_addr), ''), "
    "coalesce(client_port, 0), coalesce(usename::text, '') from pg_stat_activity "
    "where datname = current_database() and pid <> pg_backend_pid() and (backend_type = 'client "
    "backend' or (backend_type is null and usesysid is not null)) order by backend_start, pid";

} // namespace sql
