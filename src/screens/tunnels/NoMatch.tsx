// What the table and the cards show when the filter and the search leave no tunnel.
export function NoMatch() {
  return (
    <div className="tn-none" role="status">
      无匹配的隧道
    </div>
  );
}
