#!/usr/bin/env python3
"""Builds the program's help from the pages in this directory.

    sestavit.py <program directory> <work directory> [<chmcmd>]

The contents list obsah.txt names the pages in the order of the table of
contents, two spaces of indentation a level. From it and from the pages:

  - <program directory>/Napoveda/: the pages as they stand (UTF-8), with
    the pictures and the style sheet they use; the contents list goes into
    index.html in place of the comment <!-- obsah -->;
  - <program directory>/Odkaznik.chm, compiled by chmcmd from the same
    pages in Windows-1250 (the code page of the help's language, Czech,
    which the viewers use for the contents and the index), with the table
    of contents and an index.

A page's title is its <title>. Its index entries are in the attribute
data-rejstrik of any element, terms separated by ";"; the entry leads to
the element's id, or to the page when the element has none.

Without chmcmd only Napoveda/ is laid out. Standard library only.
"""

import html
import html.parser
import os
import re
import shutil
import subprocess
import sys
import unicodedata

ZDROJE = os.path.dirname(os.path.abspath(__file__))
OBSAH = os.path.join(ZDROJE, "obsah.txt")
ZNACKA_OBSAHU = "<!-- obsah -->"
TITULEK = "Nápověda programu Odkaznik"
JAZYK = "0x405 Czech"
KODOVANI_CHM = "cp1250"
UTF8 = 'content="text/html; charset=utf-8"'
CP1250 = 'content="text/html; charset=windows-1250"'


class Chyba(Exception):
    pass


class Stranka(html.parser.HTMLParser):
    """What the build needs of a page: title, index entries, local files."""

    def __init__(self, jmeno, text):
        super().__init__(convert_charrefs=True)
        self.jmeno = jmeno
        self.titulek = None
        self.rejstrik = []  # (term, target)
        self.soubory = []  # local files the page uses, relative to this directory
        self._vTitulku = False
        self.feed(text)
        self.close()
        if not self.titulek:
            raise Chyba(f"{jmeno}: the page has no <title>")
        if UTF8 not in text:
            raise Chyba(f"{jmeno}: the page does not declare its encoding ({UTF8})")

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "title":
            self._vTitulku = True
            self.titulek = ""
        for jmeno in ("href", "src"):
            cil = a.get(jmeno)
            if cil and not re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", cil) and not cil.startswith("#"):
                soubor = cil.split("#", 1)[0]
                if soubor:
                    self.soubory.append(os.path.normpath(os.path.join(os.path.dirname(self.jmeno), soubor)))
        if a.get("data-rejstrik"):
            cil = self.jmeno + ("#" + a["id"] if a.get("id") else "")
            for pojem in a["data-rejstrik"].split(";"):
                pojem = " ".join(pojem.split())
                if pojem:
                    self.rejstrik.append((pojem, cil))

    def handle_endtag(self, tag):
        if tag == "title":
            self._vTitulku = False

    def handle_data(self, data):
        if self._vTitulku:
            self.titulek += data


def nacti_obsah():
    """The pages of obsah.txt: (level, file name) in the contents' order."""
    stranky = []
    with open(OBSAH, encoding="utf-8") as f:
        for cislo, radek in enumerate(f, 1):
            radek = radek.rstrip("\n")
            if not radek.strip() or radek.lstrip().startswith("#"):
                continue
            odsazeni = len(radek) - len(radek.lstrip(" "))
            if odsazeni % 2:
                raise Chyba(f"obsah.txt:{cislo}: indent by two spaces")
            uroven = odsazeni // 2
            if uroven > (stranky[-1][0] + 1 if stranky else 0):
                raise Chyba(f"obsah.txt:{cislo}: indented by more than one level")
            stranky.append((uroven, radek.strip()))
    jmena = [j for _, j in stranky]
    if not jmena or jmena[0] != "index.html":
        raise Chyba("obsah.txt: the first page must be index.html")
    if len(set(jmena)) != len(jmena):
        raise Chyba("obsah.txt: a page is listed twice")
    return stranky


# Czech alphabetical order for the index: č, ř, š, ž and "ch" are letters of
# their own; other accents and case count only after the letters.
_ABECEDA = "a b c č d e f g h ch i j k l m n o p q r ř s š t u v w x y z ž".split()
_PORADI = {p: i for i, p in enumerate(_ABECEDA)}


def _pismena(text):
    text = text.lower()
    i = 0
    while i < len(text):
        if text.startswith("ch", i):
            yield "ch"
            i += 2
            continue
        c = text[i]
        if c not in _PORADI:
            zaklad = unicodedata.normalize("NFD", c)[0]
            c = zaklad if zaklad in _PORADI else c
        yield c
        i += 1


def klic_razeni(text):
    prvni = []
    for p in _pismena(text):
        if p in _PORADI:
            prvni.append((1, _PORADI[p], ""))
        elif p.isdigit():
            prvni.append((0, int(p), ""))
        else:
            prvni.append((0, -1, p))
    return (prvni, unicodedata.normalize("NFD", text.lower()), text)


def seznam_obsahu(stranky, titulky):
    """The pages after index.html as nested lists of links, a sub-list
    inside the item of its parent page."""
    def vetev(od, uroven, odsazeni):
        radky = [odsazeni + "<ul>"]
        i = od
        while i < len(stranky) and stranky[i][0] >= uroven:
            jmeno = stranky[i][1]
            odkaz = '<li><a href="{}">{}</a>'.format(jmeno, html.escape(titulky[jmeno]))
            if i + 1 < len(stranky) and stranky[i + 1][0] > uroven:
                podrizene, i = vetev(i + 1, uroven + 1, odsazeni + "  ")
                radky += [odsazeni + odkaz] + podrizene + [odsazeni + "</li>"]
            else:
                radky.append(odsazeni + odkaz + "</li>")
                i += 1
        return radky + [odsazeni + "</ul>"], i

    return "\n".join(vetev(1, 0, "")[0])


def polozka_mapy(nazev, cil):
    return ('<LI><OBJECT type="text/sitemap"><param name="Name" value="{}">'
            '<param name="Local" value="{}"></OBJECT>').format(html.escape(nazev), html.escape(cil))


def hhc(stranky, titulky):
    radky, uroven = [], 0
    for u, jmeno in stranky:
        u += 1
        while uroven < u:
            radky.append("<UL>")
            uroven += 1
        while uroven > u:
            radky.append("</UL>")
            uroven -= 1
        radky.append(polozka_mapy(titulky[jmeno], jmeno))
    radky += ["</UL>"] * uroven
    return mapa(radky)


def hhk(rejstrik):
    radky = ["<UL>"]
    for pojem, cile in sorted(rejstrik.values(), key=lambda p: klic_razeni(p[0])):
        # A term found on several places lists each place under the term.
        if len(cile) == 1:
            radky.append(polozka_mapy(pojem, cile[0][1]))
            continue
        radky.append(('<LI><OBJECT type="text/sitemap"><param name="Name" value="{}">'.format(html.escape(pojem))
                      + "".join('<param name="Name" value="{}"><param name="Local" value="{}">'
                                .format(html.escape(t), html.escape(c)) for t, c in cile)
                      + "</OBJECT>"))
    radky.append("</UL>")
    return mapa(radky)


def mapa(radky):
    return ("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
            "<meta http-equiv=\"Content-Type\" " + CP1250 + ">\r\n</HEAD>\r\n<BODY>\r\n"
            + "\r\n".join(radky) + "\r\n</BODY>\r\n</HTML>\r\n")


def hhp(soubory):
    return ("[OPTIONS]\r\n"
            "Compatibility=1.1 or later\r\n"
            "Compiled file=Odkaznik.chm\r\n"
            "Contents file=Odkaznik.hhc\r\n"
            "Index file=Odkaznik.hhk\r\n"
            "Default Window=main\r\n"
            "Default topic=index.html\r\n"
            "Display compile progress=No\r\n"
            "Full-text search=Yes\r\n"
            # chmcmd's binary index garbles letters beyond ASCII: the
            # viewers read the index file itself, in the help's code page.
            "Binary Index=No\r\n"
            f"Language={JAZYK}\r\n"
            f"Title={TITULEK}\r\n"
            "\r\n[WINDOWS]\r\n"
            f'main="{TITULEK}","Odkaznik.hhc","Odkaznik.hhk","index.html","index.html",,,,,'
            "0x63520,250,0x10384e,[40,40,940,720],,,,,,,0\r\n"
            "\r\n[FILES]\r\n" + "".join(s + "\r\n" for s in soubory))


def do_cp1250(text):
    """A page's text in Windows-1250; a character it lacks as a reference."""
    return text.replace(UTF8, CP1250).encode(KODOVANI_CHM, errors="xmlcharrefreplace")


def zapis(cesta, data):
    os.makedirs(os.path.dirname(cesta), exist_ok=True)
    with open(cesta, "wb") as f:
        f.write(data)


def rozloz(adresar, stranky, soubory):
    """A new `adresar` with the pages (name: bytes) and the files they use."""
    shutil.rmtree(adresar, ignore_errors=True)
    for jmeno, data in stranky.items():
        zapis(os.path.join(adresar, jmeno), data)
    for soubor in soubory:
        os.makedirs(os.path.dirname(os.path.join(adresar, soubor)), exist_ok=True)
        shutil.copyfile(os.path.join(ZDROJE, soubor), os.path.join(adresar, soubor))


def sestav(program, prace, chmcmd):
    stranky = nacti_obsah()
    jmena = {j for _, j in stranky}
    texty, titulky, rejstrik, soubory = {}, {}, {}, []
    for _, jmeno in stranky:
        cesta = os.path.join(ZDROJE, jmeno)
        if not os.path.isfile(cesta):
            raise Chyba(f"obsah.txt: no page {jmeno}")
        with open(cesta, encoding="utf-8") as f:
            texty[jmeno] = f.read()
        s = Stranka(jmeno, texty[jmeno])
        titulky[jmeno] = " ".join(s.titulek.split())
        for pojem, cil in s.rejstrik:
            # Terms that differ only in case are one entry, spelt as first
            # met; a page is one place of an entry, its first mention.
            polozka = rejstrik.setdefault(pojem.casefold(), (pojem, []))
            if jmeno not in [c.split("#", 1)[0] for _, c in polozka[1]]:
                polozka[1].append((titulky[jmeno], cil))
        for soubor in s.soubory:
            if soubor.endswith(".html"):
                if soubor not in jmena:
                    raise Chyba(f"{jmeno}: a link to {soubor}, which obsah.txt does not list")
                continue
            if not os.path.isfile(os.path.join(ZDROJE, soubor)):
                raise Chyba(f"{jmeno}: no file {soubor}")
            if soubor not in soubory:
                soubory.append(soubor)

    if ZNACKA_OBSAHU not in texty["index.html"]:
        raise Chyba(f"index.html: no {ZNACKA_OBSAHU}")
    texty["index.html"] = texty["index.html"].replace(ZNACKA_OBSAHU, seznam_obsahu(stranky, titulky))

    # The pages beside the program: Napoveda/ holds exactly what is built.
    rozloz(os.path.join(program, "Napoveda"), {j: t.encode("utf-8") for j, t in texty.items()}, soubory)

    chm = os.path.join(program, "Odkaznik.chm")
    if not chmcmd:
        if os.path.exists(chm):
            os.remove(chm)
        return
    rozloz(prace, {j: do_cp1250(t) for j, t in texty.items()}, soubory)
    zapis(os.path.join(prace, "Odkaznik.hhc"), hhc(stranky, titulky).encode(KODOVANI_CHM))
    zapis(os.path.join(prace, "Odkaznik.hhk"), hhk(rejstrik).encode(KODOVANI_CHM))
    zapis(os.path.join(prace, "Odkaznik.hhp"),
          hhp([j for _, j in stranky] + soubory).encode(KODOVANI_CHM))
    vysledek = subprocess.run([chmcmd, "--no-html-scan", "Odkaznik.hhp"], cwd=prace,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if vysledek.returncode != 0 or not os.path.isfile(os.path.join(prace, "Odkaznik.chm")):
        raise Chyba("chmcmd failed:\n" + vysledek.stdout)
    shutil.copyfile(os.path.join(prace, "Odkaznik.chm"), chm + ".tmp")
    os.replace(chm + ".tmp", chm)


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        sestav(argv[1], argv[2], argv[3] if len(argv) == 4 else None)
    except Chyba as e:
        print(f"help/sestavit.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
