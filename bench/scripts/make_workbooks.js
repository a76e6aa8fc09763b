// Writes the big inputs of compare.sh with exceljs's streaming writer:
//   node make_workbooks.js grid FILE ROWS COLS
//   node make_workbooks.js suppliers FILE ROWS HEADERS_JSON
//   node make_workbooks.js accounts FILE ROWS SUPPLIERS HEADERS_JSON
const ExcelJS = require('exceljs');

const words = ['Drukkerij', 'Straße', 'Überweisung', 'papier', 'Café', 'offset', 'Ålesund',
               'karton', 'Łódź', 'façade', 'Zürich', 'Ελλάδα'];
const word = (n) => `${words[n % words.length]} ${n % 50000}`;
const yellow = {type: 'pattern', pattern: 'solid', fgColor: {argb: 'FFFFFF00'}};
const epoch = Date.UTC(2000, 0, 1);

async function write(file, sheetName, rows, fill) {
  const book = new ExcelJS.stream.xlsx.WorkbookWriter(
      {filename: file, useSharedStrings: true, useStyles: true});
  const sheet = book.addWorksheet(sheetName);
  for (let r = 0; r < rows; ++r) {
    const row = sheet.addRow(fill(r));
    row.eachCell((cell) => {
      if (cell.value instanceof Date) cell.numFmt = 'dd/mm/yyyy';
    });
    if (r % 3 === 1 && row.cellCount >= 5) row.getCell(5).fill = yellow;
    row.commit();
  }
  sheet.commit();
  await book.commit();
}

// Column kinds cycle: text (shared, non-ASCII), integer, decimal, date, text (some filled).
function gridRow(r, columns) {
  const values = [];
  for (let c = 0; c < columns; ++c) {
    const n = r * 31 + c * 7;
    switch (c % 5) {
      case 0: case 4: values.push(word(n)); break;
      case 1: values.push(n); break;
      case 2: values.push(Math.round(n * 1.37) / 100); break;
      default: values.push(new Date(epoch + (n % 9000) * 86400000));
    }
  }
  return values;
}

async function main() {
  const [kind, file, ...rest] = process.argv.slice(2);
  if (kind === 'grid') {
    const columns = Number(rest[1]);
    await write(file, 'Data', Number(rest[0]) + 1, (r) => r === 0
        ? Array.from({length: columns}, (_, c) => `Column ${c + 1}`) : gridRow(r, columns));
  } else if (kind === 'suppliers') {
    const headers = JSON.parse(rest[1]);
    await write(file, 'Leveranciers', Number(rest[0]) + 1, (r) => r === 0 ? headers
        : headers.map((_, c) => c === 0 ? (r % 2 ? 'x' : '') : c === 1 ? 10000 + r
                                        : c % 3 === 0 ? '' : word(r * 68 + c)));
  } else if (kind === 'accounts') {
    const suppliers = Number(rest[1]);
    await write(file, 'IBAN', Number(rest[0]) + 1, (r) => r === 0 ? JSON.parse(rest[2])
        : [10000 + 1 + (r * 7919) % suppliers, r % 3 + 1, r % 2 ? 'RABONL2U' : 'INGBNL2A',
           `NL${10 + r % 89}RABO0${100000000 + r}`, r % 3 ? 'N' : 'J']);
  } else {
    throw new Error(`unknown kind ${kind}`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
