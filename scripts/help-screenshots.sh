#!/usr/bin/env bash
# Takes the help's pictures (help/obrazky/*.png) from the real program: the
# built program directory copied next to a sample register, started on an X
# server of its own (Xvfb, 1024 x 768) under openbox, and driven with
# xdotool as a person drives it. Run it after a change to a window that the
# help shows, then look at the pictures before committing them.
#
#   scripts/help-screenshots.sh [-b BUILD_DIR] [NAME ...]
#
# BUILD_DIR is build/ unless given (build it first: cmake --build build
# --target Odkaznik). NAMEs (file names without .png, e.g. hlavni-okno)
# take only those pictures; no NAME takes them all. A picture is one window
# with its frame; a menu picture is the menu bar with the menu open.
#
# Needs Xvfb, openbox, xdotool, x11-utils (xwininfo, xprop) and ImageMagick
# (import, convert); with optipng installed the files are squeezed further.
# Nothing of this is needed to build the program or its help.
#
# A new picture: add a function `snimek_NAME` below that opens the window
# from the main window, calls `vyfot NAME`, and leaves the main window with
# the focus again; then add NAME to VSECHNY.
set -euo pipefail

koren=$(cd "$(dirname "$0")/.." && pwd)
build=$koren/build
if [[ ${1:-} == -b ]]; then
  build=$2
  shift 2
fi
program=$build/program
vystup=$koren/help/obrazky
VSECHNY=(hlavni-okno menu-soubor menu-upravy menu-data menu-nastroje menu-napoveda panel-nastroju
  editor-zaznamu novy-zaznam ciselnik trideni hledani filtr konfigurace export import obnoveni-zalohy
  sestavy nahled-sestavy nahled-export odeslani-emailem navrh-sestavy)
(($#)) && chces=("$@") || chces=("${VSECHNY[@]}")

for nastroj in Xvfb openbox xdotool xwininfo xprop import convert; do
  command -v "$nastroj" >/dev/null || { echo "help-screenshots: $nastroj is missing" >&2; exit 1; }
done
[[ -x $program/Odkaznik ]] || { echo "help-screenshots: no program in $program" >&2; exit 1; }

# The program directory has a plain name, which its file dialogs show.
adresar=/tmp/Odkaznik
[[ -e $adresar ]] && { echo "help-screenshots: $adresar is in the way (another run?)" >&2; exit 1; }
prace=$(mktemp -d)
pids=()
uklid() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$prace" "$adresar"
}
trap uklid EXIT

# --- the desktop --------------------------------------------------------------
mkdir -p "$prace/home" "$prace/run"
chmod 700 "$prace/run"
export HOME=$prace/home XDG_RUNTIME_DIR=$prace/run LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset LC_ALL LC_TIME SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
# A free display: Xvfb writes the number it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$prace/displej" >"$prace/xvfb.log" 2>&1 &
pids+=($!)
for ((i = 0; i < 100; i++)); do [[ -s $prace/displej ]] && break; sleep 0.2; done
[[ -s $prace/displej ]] || { echo "help-screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$prace/displej")
openbox >"$prace/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# --- the sample register ------------------------------------------------------
mkdir -p "$adresar"
cp "$program/Odkaznik" "$adresar/"
for d in Ses translations; do [[ -d $program/$d ]] && cp -r "$program/$d" "$adresar/"; done
python3 - "$adresar" <<'EOF'
import datetime
import os
import sys
adresar = sys.argv[1]
zaznamy = [
    ("Městská knihovna", "https://www.knihovna-lhota.example/", "Kultura", "Katalog knih, výpůjční doba a rezervace"),
    ("Jízdní řády", "https://jizdnirady.example/", "Doprava", "Vlaky a autobusy po celé republice"),
    ("Počasí na horách", "https://pocasi.example/hory", "Volný čas", "Předpověď na tři dny a sněhové zpravodajství"),
    ("Pojistka domu", "/home/jana/Dokumenty/pojistka-dum.pdf", "Finance", "Smlouva a podmínky, platí do 31. 3."),
    ("Jana Nováková", "mailto:jana.novakova@posta.example", "Osobní", "Sestřenice, narozeniny 12. května"),
    ("Obecní úřad – úřední deska", "https://www.lhota.example/uredni-deska", "Úřad", "Vyhlášky, oznámení a úřední hodiny"),
    ("Zubní ordinace", "https://zubni-ordinace.example/objednani", "Zdraví", "Objednání přes formulář, tel. 555 123 456"),
    ("Svíčková na smetaně", "https://recepty.example/svickova", "Vaření", "Babiččin recept, na 6 porcí"),
    ("Daňové přiznání 2024", "/home/jana/Dokumenty/dane/priznani-2024.pdf", "Úřad", "Kopie odeslaného přiznání"),
    ("Cyklotrasy Vysočina", "https://cyklo.example/vysocina", "Volný čas", "Okruhy 20–60 km s mapou a převýšením"),
    ("Internetové bankovnictví", "https://banka.example/prihlaseni", "Finance", "Přihlášení jen z domácího počítače"),
    ("Školní jídelna", "https://skola-lhota.example/jidelna", "Škola", "Jídelníček na týden a odhlašování obědů"),
]
def v(s):
    for a, b in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&apos;"), ("\\", "&#092;")):
        s = s.replace(a, b)
    return s
pole = "".join(f'<FIELD attrname="{n}" fieldtype="string" WIDTH="{w}"/>'
               for n, w in (("Nazev", 80), ("Http", 255), ("Kod", 20), ("Popis", 255)))
def paket(zaznamy):
    radky = "".join(f'<ROW Nazev="{v(a)}" Http="{v(b)}" Kod="{v(c)}" Popis="{v(d)}"/>' for a, b, c, d in zaznamy)
    return ('<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>' + pole +
            "</FIELDS><PARAMS/></METADATA><ROWDATA>" + radky + "</ROWDATA></DATAPACKET>").encode("cp1250")
open(f"{adresar}/Odkaznik.xml", "wb").write(paket(zaznamy))
# Dated backups of the last days, as the restore lists them: the register
# with fewer records the further back, one backup kept at a restore (with
# its time), one damaged (cut short: None). The restore reads a packet in
# either form; these are in the XML form.
os.mkdir(f"{adresar}/Zalohy")
dnes = datetime.date.today()
for dni, cas, zaznamu in ((1, "", 12), (2, "-184012", 11), (2, "", 11), (4, "", 10), (5, "", None), (8, "", 9)):
    den = (dnes - datetime.timedelta(days=dni)).isoformat()
    obsah = paket(zaznamy[:zaznamu]) if zaznamu is not None else paket(zaznamy)[:300]
    open(f"{adresar}/Zalohy/Odkaznik-{den}{cas}.bak", "wb").write(obsah)
kody = ["Doprava", "Finance", "Kultura", "Osobní", "Škola", "Úřad", "Vaření", "Volný čas", "Zdraví"]
open(f"{adresar}/Seznam.txt", "wb").write("".join(k + "\r\n" for k in kody).encode("cp1250"))
# Files to import: as the export of type CSV writes it, as a spreadsheet
# writes CSV, and browser bookmarks.
open(f"{adresar}/adresy-z-prace.csv", "wb").write(
    "Nazev;Http;Kod;Popis;\r\nIntranet;https://intranet.example/;Práce;Docházka a porady;\r\n".encode("cp1250"))
open(f"{adresar}/spolek.csv", "wb").write(
    "\ufeffNazev,Http,Kod,Popis\r\nHasiči Lhota,https://hasici-lhota.example/,Spolky,\"Schůze, akce a brigády\"\r\n"
    .encode("utf-8"))
open(f"{adresar}/zalozky.html", "wb").write(
    ("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
     '    <DT><H3>Výlety</H3>\n    <DL><p>\n        <DT><A HREF="https://hrady.example/">Hrady a zámky</A>\n'
     "    </DL><p>\n</DL><p>\n").encode("utf-8"))
# The e-mail dialog's fields as a person left them the last time.
email = {"Server": "smtp.posta.example", "Port": "587", "Odesilatel": "jana.novakova@posta.example",
         "Prijemci": "petr.novak@posta.example", "Vystup": "pdf", "Uzivatel": "jana.novakova"}
open(f"{adresar}/Sestavy.ini", "wb").write(
    ("[Email]\r\n" + "".join(f"{k}={h}\r\n" for k, h in email.items())).encode("cp1250"))
EOF

# --- helpers ------------------------------------------------------------------
klavesy() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.4; }

# Waits until the window with the focus has the title $1.
cekej() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(xdotool getactivewindow getwindowname 2>/dev/null) == "$1" ]] && { sleep 0.5; return; }
    sleep 0.2
  done
  echo "help-screenshots: no window \"$1\" (the focus is on \"$(xdotool getactivewindow getwindowname 2>/dev/null)\")" >&2
  import -window root /tmp/help-screenshots-failure.png 2>/dev/null &&
    echo "help-screenshots: the screen is in /tmp/help-screenshots-failure.png" >&2
  exit 1
}

# The client area of window $1: X Y W H.
klient() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# Saves a picture of the region W H X Y of the screen as $vystup/$1.png, in
# at most 256 colours (what a window shows has far fewer) and squeezed.
ulozVyrez() {
  local jmeno=$1 w=$2 h=$3 x=$4 y=$5
  xdotool mousemove 1023 767
  sleep 0.3
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$prace/snimek.png"
  convert "$prace/snimek.png" -strip -colors 256 "PNG8:$vystup/$jmeno.png"
  command -v optipng >/dev/null && optipng -quiet -o5 "$vystup/$jmeno.png"
  echo "$jmeno.png ${w}x${h}, $(stat -c %s "$vystup/$jmeno.png") bytes"
}

# A picture of the window with the focus, its frame included.
vyfot() {
  local id x y w h l r t b
  id=$(xdotool getactivewindow)
  read -r x y w h < <(klient "$id")
  IFS=', ' read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
  ulozVyrez "$1" $((w + l + r)) $((h + t + b)) $((x - l)) $((y - t))
}

# The main window's menu number $1 (0 Soubor ... 4 Nápověda) opened by a
# click on the menu bar and arrow keys, its first item active, then the
# keys $2... (Down once for each item to go past; separators do not count).
menu() {
  local n=$1 x y w h i
  shift
  read -r x y w h < <(klient "$hlavni")
  xdotool mousemove $((x + 20)) $((y + 8)) click 1
  sleep 0.4
  # A click opens the menu with no item active; an arrow key to the next
  # menu opens it with its first item active.
  if ((n == 0)); then klavesy Down; fi
  for ((i = 0; i < n; i++)); do klavesy Right; done
  (($#)) && klavesy "$@"
  return 0
}

# The open popup (a menu, or the list of a combo box): X Y W H; nothing
# when none is open.
vyskakovaci() {
  local okno posledni=
  for okno in $(xdotool search --onlyvisible --classname . 2>/dev/null); do
    [[ $okno == "$hlavni" ]] && continue
    xwininfo -id "$okno" | grep -q 'Override Redirect State: yes' && posledni=$okno
  done
  [[ -z $posledni ]] || klient "$posledni"
}

# A picture of the main window's client area from its top left to the open
# menu's bottom right.
vyfotMenu() {
  local x y w h px py pw ph
  read -r x y w h < <(klient "$hlavni")
  read -r px py pw ph < <(vyskakovaci) || { echo "help-screenshots: no menu is open" >&2; exit 1; }
  ulozVyrez "$1" $((px + pw + 6 - x)) $((py + ph + 6 - y)) "$x" "$y"
}

# A picture of the window with the focus, its frame included, and of the
# list it has open (which may reach beyond the window).
vyfotSeSeznamem() {
  local id x y w h l r t b px py pw ph x0 y0 x1 y1
  id=$(xdotool getactivewindow)
  read -r x y w h < <(klient "$id")
  IFS=', ' read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
  read -r px py pw ph < <(vyskakovaci) || { echo "help-screenshots: no list is open" >&2; exit 1; }
  x0=$((x - l < px ? x - l : px))
  y0=$((y - t < py ? y - t : py))
  x1=$((x + w + r > px + pw ? x + w + r : px + pw))
  y1=$((y + h + b > py + ph ? y + h + b : py + ph))
  ulozVyrez "$1" $((x1 - x0)) $((y1 - y0)) "$x0" "$y0"
}

# --- the pictures ---------------------------------------------------------------
snimek_hlavni-okno() { vyfot hlavni-okno; }
snimek_panel-nastroju() {
  local x y w h
  read -r x y w h < <(klient "$hlavni")
  ulozVyrez panel-nastroju 540 30 "$x" $((y + 18))
}
snimek_menu-soubor() { menu 0; vyfotMenu menu-soubor; klavesy Escape; }
snimek_menu-upravy() { menu 1; vyfotMenu menu-upravy; klavesy Escape Escape; }
snimek_menu-data() { menu 2; vyfotMenu menu-data; klavesy Escape Escape; }
snimek_menu-nastroje() { menu 3; vyfotMenu menu-nastroje; klavesy Escape Escape; }
snimek_menu-napoveda() { menu 4; vyfotMenu menu-napoveda; klavesy Escape Escape; }
snimek_editor-zaznamu() {
  klavesy shift+Insert
  cekej "Editace aktuálního záznamu"
  vyfot editor-zaznamu
  klavesy Escape
}
snimek_novy-zaznam() {
  klavesy Insert
  cekej "Nový záznam"
  xdotool type --delay 40 "Hrad Kokořín"
  klavesy Down
  xdotool type --delay 40 "https://hrad-kokorin.example/"
  klavesy Down
  xdotool type --delay 40 "Volný čas"
  klavesy Down
  xdotool type --delay 40 "Prohlídky od dubna do října"
  vyfot novy-zaznam
  klavesy Escape
}
snimek_ciselnik() {
  menu 3 Down Return
  cekej "Správa číselníku pro pole Kód"
  vyfot ciselnik
  klavesy Escape
}
snimek_trideni() {
  menu 2 Return
  cekej "Třídění a řazení"
  vyfot trideni
  klavesy Escape
}
snimek_hledani() {
  klavesy ctrl+f
  cekej "Hledat"
  xdotool type --delay 40 "knihovna"
  vyfot hledani
  klavesy Escape
}
snimek_filtr() {
  menu 2 Down Return
  cekej "Filtr"
  # The field Kod (the third), then a code from its list, which comes last
  # in the tab order.
  klavesy Down Down Tab Tab Tab
  xdotool type --delay 40 "Vo"
  vyfot filtr
  klavesy Escape
}
snimek_konfigurace() {
  menu 3 Return
  cekej "Konfigurace"
  vyfot konfigurace
  klavesy Escape
}
# The file dialogs with the last type chosen (Tab from the file name to
# the list of types) and the list open: it opens upwards, over the dialog.
otevriTypy() {
  klavesy Tab End alt+Down
  sleep 0.3
}
snimek_export() {
  menu 0 Down Down Return
  cekej "Uložit databázi do souboru ..."
  otevriTypy
  vyfotSeSeznamem export
  klavesy Escape Escape
}
snimek_import() {
  menu 0 Down Return
  cekej "Otevřít soubor csv"
  otevriTypy
  vyfotSeSeznamem import
  klavesy Escape Escape
}
snimek_obnoveni-zalohy() {
  menu 0 Down Down Down Down Return
  cekej "Obnovit ze zálohy"
  vyfot obnoveni-zalohy
  klavesy Escape
}
# The report catalogue, with the second report (the one with groups) chosen.
otevriSestavy() {
  klavesy ctrl+p
  cekej "Generátor sestav"
  klavesy shift+Tab Down Tab
}
snimek_sestavy() {
  otevriSestavy
  vyfot sestavy
  klavesy Escape
}
# Its preview at 75 %.
otevriNahled() {
  otevriSestavy
  klavesy Tab space
  cekej "Náhled sestavy - Záznamy podle kódu"
  klavesy ctrl+minus
}
# The preview's Export menu, found on its tool bar by its place.
otevriExport() {
  local x y w h
  read -r x y w h < <(klient "$(xdotool getactivewindow)")
  xdotool mousemove $((x + 657)) $((y + 15)) click 1
  sleep 0.6
}
snimek_nahled-sestavy() {
  otevriNahled
  vyfot nahled-sestavy
  klavesy Escape Escape
}
snimek_nahled-export() {
  otevriNahled
  otevriExport
  local x y w h
  read -r x y w h < <(klient "$(xdotool getactivewindow)")
  ulozVyrez nahled-export 400 240 $((x + 500)) "$y"
  klavesy Escape Escape Escape
}
snimek_odeslani-emailem() {
  otevriNahled
  otevriExport
  klavesy Up Return
  cekej "Odeslat sestavu e-mailem"
  klavesy Tab Tab Tab Tab Tab
  xdotool type --delay 30 "Posílám přehled záznamů podle kódu."
  vyfot odeslani-emailem
  klavesy Escape Escape Escape
}
snimek_navrh-sestavy() {
  otevriSestavy
  klavesy Tab Tab space
  cekej "Návrh sestavy - Záznamy podle kódu"
  vyfot navrh-sestavy
  klavesy Escape Escape
}

# --- the run ------------------------------------------------------------------
mkdir -p "$vystup"
# A Czech desktop: the file dialogs show dates the Czech way.
(cd "$prace" && LANG=cs_CZ.UTF-8 exec "$adresar/Odkaznik" >"$prace/program.log" 2>&1) &
pids+=($!)
cekej Odkaznik
hlavni=$(xdotool getactivewindow)
# Sorted by Nazev (a click on its title), the third record current.
read -r x y w h < <(klient "$hlavni")
xdotool mousemove $((x + 60)) $((y + 57)) click 1
sleep 0.5
klavesy Down Down
for jmeno in "${chces[@]}"; do
  declare -F "snimek_$jmeno" >/dev/null || { echo "help-screenshots: no picture $jmeno" >&2; exit 1; }
  "snimek_$jmeno"
  cekej Odkaznik
done
klavesy ctrl+q
