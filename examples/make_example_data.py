#!/usr/bin/env python3
"""Writes the example supplier list and IBAN/BIC list.

The data is fictional. It is written as CSV under examples/data-csv/ and converted to xlsx
under examples/data/ with LibreOffice (headless, with a scratch profile and home folder), so the
workbooks are real files of a spreadsheet program. Running it again gives the same CSV files.

What the example shows: marked rows ("x", "X", "xx", "Xx") and unmarked ones, a supplier number
on two selected rows, suppliers with zero, one, two and three bank accounts, accounts whose BIC
texts do and do not start with a bank word, accounts listed out of order, accounts of suppliers
that are not selected and one account of an unknown supplier.

Usage: python3 examples/make_example_data.py [--csv-only]
"""

import csv
import os
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent
CSV_DIR = ROOT / "data-csv" / "2022-08-30"
XLSX_DIR = ROOT / "data" / "2022-08-30"
SUPPLIER_NAME = "Leveranciers adressenlijst 25 augustus 1ste controle naloop Plomet"
ACCOUNT_NAME = "IBAN en BIC leveranciers"

SUPPLIER_HEADERS = [
    "--import--", "Leverancier", "*Filler*", "Naam", "Externe referentie", "Bankrek.nummer",
    "Landcode", "Postcode postb", "Postbusnummer", "Huisnummer", "Toevoeging",
    "Grootboekrekening", "Trefwoord", "Telefoonnummer", "Taalcode", "P7 leverancier code",
    "Branchecode", "Selectiecode", "*Filler*", "Vervaldgn code", "Valutacode", "*Filler*",
    "Postcode", "Blokkeercode", "*Filler*", "Kredietbeperking %", "Klantnummer", "*Filler*",
    "Woonplaats", "*Filler*", "Telex", "Aut.betalen?", "Laatste kcp vv?", "Default BTW code",
    "Faxnummer", "Gironummer", "Datum ingevoerd", "Datum laatste wyz.", "*Filler*", "Rayoncode",
    "Externe F.A. nummer", "Exact mut.aant.", "Exact mut.datum", "*Filler*", "Btwnummer", "Adres",
    "Postbus woonplaats", "Modemnummer", "*Filler*", "ISO 2-letterige landcode", "*Filler*",
    "Laatste dader", "Autorisator persoonnummer", "*Filler*", "*Filler*", "Export Afas",
    "Default grootboek rekening", "Default kostenplaats", "Homepage adres", "ISDN-nummer",
    "FILLER", "Mailcode #1", "Mailcode #2", "Mailcode #3", "Mailcode #4", "Mailcode #5",
    "Mailcode #6", "E-mail adres",
]
ACCOUNT_HEADERS = ["Leverancier", "Volgnummer rekening", "BIC", "IBAN", "Default rekening"]

# (name, street, town, postcode, country, branch, number of bank accounts)
SUPPLIERS = [
    ("Drukkerij Bakker & Zonen B.V.", "Industrieweg", "Zwolle", "8013 NK", "NL", "DRUK", 1),
    ("Papiergroothandel Van der Meer", "Havenstraat", "Amsterdam", "1013 BG", "NL", "PAP", 2),
    ("Inktservice Noord", "Grote Markt", "Groningen", "9711 LV", "NL", "INKT", 1),
    ("Grafisch Atelier De Vries", "Oudegracht", "Utrecht", "3511 AL", "NL", "DTP", 0),
    ("Transportbedrijf Jansen", "Kanaalweg", "Apeldoorn", "7311 AA", "NL", "TRANS", 1),
    ("Offsetdrukkerij Smit", "Stationsplein", "Amersfoort", "3818 LE", "NL", "DRUK", 3),
    ("Karton & Verpakking Peters", "Nijverheidsweg", "Eindhoven", "5627 BT", "NL", "VERP", 1),
    ("Boekbinderij Mulder", "Achterstraat", "Deventer", "7411 KL", "NL", "AFW", 2),
    ("Signmakers Brabant", "Ringbaan-West", "Tilburg", "5025 VB", "NL", "SIGN", 1),
    ("Papeterie Bruxelles SPRL", "Rue de la Loi", "Brussel", "1040", "B", "PAP", 1),
    ("Druckfarben Müller GmbH", "Königsallee", "Düsseldorf", "40212", "D", "INKT", 2),
    ("Enveloppenfabriek Hendriks", "Zuiderzeestraatweg", "Harderwijk", "3849 AD", "NL", "ENV", 1),
    ("Repro Centrum 's-Hertogenbosch", "Vughterweg", "'s-Hertogenbosch", "5211 CK", "NL", "REPRO", 1),
    ("Etikettenfabriek De Boer", "Celsiusweg", "Leeuwarden", "8912 AM", "NL", "ETIK", 0),
    ("Stansbedrijf Visser", "Molenweg", "Alkmaar", "1823 CD", "NL", "AFW", 1),
    ("Vouwbedrijf Dekker", "Kerkstraat", "Haarlem", "2011 HB", "NL", "AFW", 1),
    ("Grafische Groothandel Meijer", "Europaweg", "Heerenveen", "8448 CX", "NL", "GROOT", 2),
    ("Plaatmakerij Bos", "Energieweg", "Nijmegen", "6541 CX", "NL", "PREP", 1),
    ("Digitaal Drukwerk Vos", "Marktplein", "Hoofddorp", "2132 DA", "NL", "DRUK", 1),
    ("Lijmfabriek Van Dijk", "Chemieweg", "Rotterdam", "3197 KC", "NL", "LIJM", 1),
    ("Folie & Laminaat Koster", "Schakelweg", "Veenendaal", "3903 LG", "NL", "AFW", 0),
    ("Papierfabriek Oosterhout", "Paperweg", "Oosterhout", "4903 RD", "NL", "PAP", 3),
    ("Drukkerij Het Oosten", "Hengelosestraat", "Enschede", "7514 AE", "NL", "DRUK", 1),
    ("Koeriersdienst Snel", "Transportweg", "Nieuwegein", "3433 KN", "NL", "TRANS", 1),
    ("Grafisch Bureau Smeets", "Vrijthof", "Maastricht", "6211 LE", "NL", "DTP", 2),
    ("Machinehandel Van Leeuwen", "Westkade", "Dordrecht", "3311 AK", "NL", "MACH", 1),
    ("Fotolab Kuipers", "Breestraat", "Leiden", "2311 CS", "NL", "FOTO", 1),
    ("Drukkerij Zeeland", "Nieuwe Burg", "Middelburg", "4331 AH", "NL", "DRUK", 1),
    ("Kantoorartikelen Willems", "Langestraat", "Breda", "4811 WC", "NL", "KANT", 1),
    ("Belettering Hoekstra", "Noordersingel", "Drachten", "9201 BK", "NL", "SIGN", 0),
    ("Schneidetechnik Wagner GmbH", "Hafenstraße", "Münster", "48155", "D", "MACH", 1),
    ("Verpakkingen Van den Berg", "Zeehaven", "Delft", "2624 ES", "NL", "VERP", 2),
    ("Drukkerij Gooi & Eemland", "Larenseweg", "Hilversum", "1221 CL", "NL", "DRUK", 1),
    ("Papierhandel Vermeulen", "Korte Noordsche Wal", "Gouda", "2801 AC", "NL", "PAP", 1),
    ("Ontwerpstudio Lindeboom", "Prinsengracht", "Amsterdam", "1016 GV", "NL", "DTP", 1),
    ("Kalenderfabriek Prins", "Dorpsstraat", "Bodegraven", "2411 BD", "NL", "DRUK", 1),
    ("Zeefdrukkerij Brouwer", "Schuttersveld", "Venlo", "5911 EP", "NL", "DRUK", 2),
    ("Expeditie De Groot", "Distributieweg", "Venray", "5804 AP", "NL", "TRANS", 1),
    ("Magazijnsystemen Wouters", "Kempenlaan", "Turnhout", "2300", "B", "MACH", 1),
    ("Drukkerij Tielemans", "Vestdijk", "Eindhoven", "5611 CA", "NL", "DRUK", 1),
    ("Archiefdozen Scholten", "Havenweg", "Kampen", "8261 DA", "NL", "VERP", 0),
    ("Lettergieterij Hofman", "Spaarne", "Haarlem", "2011 CH", "NL", "PREP", 1),
    ("Grafimedia Van Wijk", "Vaartweg", "Emmen", "7822 HB", "NL", "DRUK", 1),
    ("Rollenpapier Jacobs", "Bedrijvenpark", "Roosendaal", "4704 RA", "NL", "PAP", 2),
    ("Printshop Centrum", "Hoogstraat", "Arnhem", "6811 EP", "NL", "REPRO", 1),
    ("Afwerkingsbedrijf Dijkstra", "Ambachtsweg", "Sneek", "8601 WB", "NL", "AFW", 1),
    ("Drukkerij Noordkop", "Zuidstraat", "Den Helder", "1781 AR", "NL", "DRUK", 1),
    ("Mailingbedrijf Verbeek", "Postweg", "Ede", "6717 LK", "NL", "MAIL", 1),
    ("Kopieerservice Dam", "Damstraat", "Amsterdam", "1012 JM", "NL", "REPRO", 1),
]

# Selection marks by position in SUPPLIERS: mostly "x", a few other forms, and some rows that
# stay out of the import (empty, or a mark without an "x").
MARKS = {2: "X", 5: "xx", 11: "X", 17: "Xx", 22: "x ", 26: "X"}
UNMARKED = {8: "", 14: "n", 20: "-", 27: "", 33: "nee", 39: "", 45: "?"}

# The same supplier number also stands on a second, marked row: a second branch.
DUPLICATE_OF = 6
DUPLICATE_BRANCH = ("Karton & Verpakking Peters", "Handelsweg", "Breda", "4817 ZM", "NL", "VERP")
# A number that is listed twice, once marked and once unmarked: only one selected row.
UNMARKED_SECOND_ROW_OF = 16
# Two accounts at the same bank, with the same BIC text: they keep their list order.
SAME_BANK_TWICE = 31

BANKS = {
    "NL": [("ABNA", "ABNANL2A"), ("RABO", "RABONL2U"), ("INGB", "INGBNL2A"),
           ("SNSB", "SNSBNL2A"), ("TRIO", "TRIONL2U"), ("KNAB", "KNABNL2H")],
    "B": [("BBRU", "BBRUBEBB"), ("GEBA", "GEBABEBB")],
    "D": [("COBA", "COBADEFF"), ("DEUT", "DEUTDEDB")],
}
# Some exports put the bank's short name before the BIC.
BANK_WORDS = {"ABNANL2A": "ABN", "RABONL2U": "RABO", "INGBNL2A": "ING", "GEBABEBB": "BNP",
              "DEUTDEDB": "DEUTSCHE BANK"}


LEGAL_FORMS = {"B.V.", "GmbH", "SPRL", "&"}


def iban(country, bank, account):
    """An IBAN with valid check digits for the given bank code and account digits."""
    code = {"NL": "NL", "B": "BE", "D": "DE"}[country]
    bban = bank + account if country == "NL" else account
    digits = "".join(str(int(c, 36)) for c in bban + code + "00")
    return f"{code}{98 - int(digits) % 97:02d}{bban}"


def account_digits(rng, country):
    return "".join(rng.choice("0123456789") for _ in range({"NL": 10, "B": 12, "D": 18}[country]))


def supplier_row(rng, number, mark, entry, first_iban):
    name, street, town, postcode, country, branch = entry[:6]
    iso = {"NL": "NL", "B": "BE", "D": "DE"}[country]
    language = {"NL": "NL", "B": "NL", "D": "DE"}[country]
    words = [w for w in name.split() if w not in LEGAL_FORMS]
    slug = "".join(c for c in "".join(words).lower() if c.isascii() and c.isalnum())
    area = rng.choice(["020", "030", "010", "038", "040", "050", "024", "076"])
    has_postbus = rng.random() < 0.3
    row = {
        "--import--": mark,
        "Leverancier": str(number),
        "Naam": name,
        "Externe referentie": f"REF-{rng.randrange(1000, 9999)}" if rng.random() < 0.2 else "",
        "Bankrek.nummer": first_iban or (str(rng.randrange(100000000, 999999999))
                                         if rng.random() < 0.5 else ""),
        "Landcode": country,
        "Postcode postb": f"{postcode[:4]} {rng.choice(['AA', 'AB', 'BA'])}" if has_postbus else "",
        "Postbusnummer": str(rng.randrange(10, 9999)) if has_postbus else "",
        "Huisnummer": str(rng.randrange(1, 250)),
        "Toevoeging": rng.choice(["", "", "", "", "A", "B", "bis"]),
        "Grootboekrekening": "1600",
        "Trefwoord": max(words, key=len).upper(),
        "Telefoonnummer": f"{area}-{rng.randrange(1000000, 9999999)}",
        "Taalcode": language,
        "P7 leverancier code": "",
        "Branchecode": branch,
        "Selectiecode": rng.choice(["A", "B", "C"]),
        "Vervaldgn code": rng.choice(["14", "30", "30", "60"]),
        "Valutacode": "EUR",
        "Postcode": postcode,
        "Blokkeercode": rng.choice(["", "", "", "N"]),
        "Kredietbeperking %": "0",
        "Klantnummer": str(rng.randrange(100000, 999999)) if rng.random() < 0.7 else "",
        "Woonplaats": town,
        "Telex": "",
        "Aut.betalen?": rng.choice(["J", "N"]),
        "Laatste kcp vv?": "N",
        "Default BTW code": rng.choice(["2", "2", "2", "5"]),
        "Faxnummer": f"{area}-{rng.randrange(1000000, 9999999)}" if rng.random() < 0.4 else "",
        "Gironummer": str(rng.randrange(100000, 9999999)) if rng.random() < 0.2 else "",
        "Datum ingevoerd": f"{rng.randrange(1, 28):02d}-{rng.randrange(1, 12):02d}-{rng.randrange(2005, 2021)}",
        "Datum laatste wyz.": f"{rng.randrange(1, 25):02d}-08-2022",
        "Rayoncode": rng.choice(["", "R1", "R2", "R3"]),
        "Externe F.A. nummer": "",
        "Exact mut.aant.": str(rng.randrange(0, 14)),
        "Exact mut.datum": f"{rng.randrange(1, 25):02d}-08-2022",
        "Btwnummer": f"{iso}{rng.randrange(100000000, 999999999)}B{rng.randrange(1, 99):02d}",
        "Adres": f"{street} {rng.randrange(1, 250)}",
        "Postbus woonplaats": town if has_postbus else "",
        "Modemnummer": "",
        "ISO 2-letterige landcode": iso,
        "Laatste dader": rng.choice(["PLOMET", "JVDB", "AKOK"]),
        "Autorisator persoonnummer": rng.choice(["101", "102", "117"]),
        "Export Afas": rng.choice(["J", "N"]),
        "Default grootboek rekening": rng.choice(["7000", "7010", "7100", "4400"]),
        "Default kostenplaats": rng.choice(["", "100", "200"]),
        "Homepage adres": f"www.{slug}.{iso.lower()}",
        "ISDN-nummer": "",
        "FILLER": "",
        "Mailcode #1": rng.choice(["F", "O", "FO"]),
        "E-mail adres": f"{rng.choice(['info', 'administratie', 'crediteuren'])}@{slug}.{iso.lower()}",
    }
    return [row.get(header, "") for header in SUPPLIER_HEADERS]


def account_row(rng, number, sequence, country, bank, default):
    code, bic = bank
    word = BANK_WORDS.get(bic)
    text = f"{word} {bic}" if word and rng.random() < 0.5 else bic
    return [str(number), str(sequence), text, iban(country, code, account_digits(rng, country)),
            "J" if default else "N"]


def build(rng):
    suppliers, accounts = [], []
    for position, entry in enumerate(SUPPLIERS):
        number = 20010 + position * 7
        country, count = entry[4], entry[6]
        banks = rng.sample(BANKS[country], count)
        if position == SAME_BANK_TWICE:
            banks = [BANKS["NL"][3]] * count
        own = [account_row(rng, number, i + 1, country, bank, i == 0) for i, bank in enumerate(banks)]
        if count == 2 and position % 3 == 1:
            # Listed with the later bank first: sorting by BIC puts them in order.
            own.sort(key=lambda a: a[2], reverse=True)
        accounts.extend(own)
        mark = UNMARKED.get(position, MARKS.get(position, "x"))
        suppliers.append(supplier_row(rng, number, mark, entry, own[0][3] if own else ""))
        if position == DUPLICATE_OF:
            suppliers.append(supplier_row(rng, number, "x", DUPLICATE_BRANCH, own[0][3]))
        if position == UNMARKED_SECOND_ROW_OF:
            suppliers.append(supplier_row(rng, number, "", entry, ""))
    # An account of a supplier number that is not in the supplier list.
    accounts.append(account_row(rng, 29999, 1, "NL", BANKS["NL"][0], True))
    # The accounts list is ordered by nothing in particular: move some accounts to the end.
    moved = [a for i, a in enumerate(accounts) if i % 5 == 3]
    accounts = [a for i, a in enumerate(accounts) if i % 5 != 3] + moved
    return suppliers, accounts


def write_csv(path, headers, rows):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(headers)
        writer.writerows(rows)


def convert_to_xlsx(csv_path, out_dir):
    # Comma, double quote, UTF-8, from line 1, standard cells, US English, quoted fields as
    # text, no detection of dates or other special numbers: dates stay the texts they are.
    infilter = "CSV:44,34,76,1,,1033,true,false"
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, HOME=scratch)
        subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{scratch}/profile", "--headless",
             f"--infilter={infilter}", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
             "--outdir", str(out_dir), str(csv_path)],
            check=True, env=env, stdout=subprocess.DEVNULL)


def main():
    rng = random.Random(20220830)
    suppliers, accounts = build(rng)
    supplier_csv = CSV_DIR / f"{SUPPLIER_NAME}.csv"
    account_csv = CSV_DIR / f"{ACCOUNT_NAME}.csv"
    write_csv(supplier_csv, SUPPLIER_HEADERS, suppliers)
    write_csv(account_csv, ACCOUNT_HEADERS, accounts)
    if "--csv-only" in sys.argv[1:]:
        return
    if shutil.which("soffice") is None:
        sys.exit("soffice (LibreOffice) is needed to write the xlsx files")
    XLSX_DIR.mkdir(parents=True, exist_ok=True)
    for path in (supplier_csv, account_csv):
        convert_to_xlsx(path, XLSX_DIR)


if __name__ == "__main__":
    main()
